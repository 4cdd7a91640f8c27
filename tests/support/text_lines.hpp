// Reading back the text files that the code under test writes.
#pragma once

#include <string>
#include <vector>

// The lines of a file, without their line ends; an empty list when it
// cannot be opened. `exists`, when given, tells whether it could be.
std::vector<std::string> read_lines(const std::string& path, bool* exists = nullptr);
