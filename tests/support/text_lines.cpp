/*
 * Splits a file into lines with getline, which strips each newline and keeps an unterminated last
 * line.
 */
#include "text_lines.hpp"

#include <fstream>

std::vector<std::string> read_lines(const std::string& path, bool* exists) {
  std::ifstream in(path);
  if (exists != nullptr) *exists = static_cast<bool>(in);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
