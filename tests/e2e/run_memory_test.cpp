// The README gives the memory of a run as run_memory.hpp holds it, and no
// other figure of memory.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "run_memory.hpp"

namespace {

TEST(RunMemory, TheReadmeStatesTheMeasuredPeakAlone) {
  std::ifstream file(README_PATH);
  ASSERT_TRUE(file) << "cannot read " << README_PATH;
  std::ostringstream text;
  text << file.rdbuf();

  std::vector<std::string> figures;
  const std::string readme = text.str();
  const std::regex figure("[0-9]+(\\.[0-9]+)? ?(GB|GiB|MB|MiB)");
  for (auto m = std::sregex_iterator(readme.begin(), readme.end(), figure); m != std::sregex_iterator(); ++m)
    figures.push_back(m->str());
  EXPECT_EQ(figures, std::vector<std::string>{e2e::gb_text(static_cast<double>(e2e::run_peak_bytes))});
}

}  // namespace
