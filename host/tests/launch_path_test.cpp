/*
 * Tests launch_path, which chooses the path to open from a launch's argv and working directory,
 * and also tests is_valid_utf8. The fixture makes a per-process temporary folder holding two notes
 * and a subfolder, and removes it after each test.
 */
#include "app/launch_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using quillory::launch_path;

namespace {

class LaunchPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps concurrent runs of the test binary from sharing a folder.
    dir = fs::temp_directory_path() / ("qy-launch-" + std::to_string(::getpid()));
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "note.md") << "# hi";
    std::ofstream(dir / "other.md") << "x";
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(LaunchPathTest, FollowsTheRule) {
  const std::string d = dir.string();
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::optional<std::string> expected;
  };
  // argv[0] and arguments that begin with a dash are skipped. The first remaining argument is the
  // candidate, even if it does not exist or is empty, and an empty candidate gives nullopt instead
  // of moving on. Results are absolute, and dot segments are folded.
  const std::vector<Case> cases = {
      {"no arguments", {"quillory"}, std::nullopt},
      {"relative name after an option", {"quillory", "--flag", "note.md"}, d + "/note.md"},
      {"absolute path", {"quillory", d + "/other.md"}, d + "/other.md"},
      // What cannot be opened still reaches the document UI, which says why.
      {"only the first non-option counts", {"quillory", "missing.md", "note.md"}, d + "/missing.md"},
      {"a folder is handed on", {"quillory", "folder"}, d + "/folder"},
      {"an empty argument is the candidate", {"quillory", "", "note.md"}, std::nullopt},
      {"options only", {"quillory", "-a", "--b"}, std::nullopt},
      {"dot segments are folded", {"quillory", "./folder/../note.md"}, d + "/note.md"},
      {"bytes that are not text never break start-up", {"quillory", "\xff\xfe.md"}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Streaming the name makes a failure report which case broke.
    EXPECT_EQ(launch_path(c.argv, d), c.expected) << c.name;
  }
}

// Without a working directory a relative name gives nullopt, while an absolute path is still
// returned as it is.
TEST_F(LaunchPathTest, RelativeNameNeedsAWorkingDirectory) {
  EXPECT_EQ(launch_path({"quillory", "note.md"}, std::nullopt), std::nullopt);
  EXPECT_EQ(launch_path({"quillory", (dir / "note.md").string()}, std::nullopt),
            (dir / "note.md").string());
}

TEST(Utf8Test, RejectsMalformedSequences) {
  EXPECT_TRUE(quillory::is_valid_utf8("plain ascii"));
  EXPECT_TRUE(quillory::is_valid_utf8("Notizen \xc3\xa4 \xf0\x9f\x93\x9d"));
  EXPECT_FALSE(quillory::is_valid_utf8("\xc0\xaf"));          // overlong
  EXPECT_FALSE(quillory::is_valid_utf8("\xed\xa0\x80"));      // lone surrogate
  EXPECT_FALSE(quillory::is_valid_utf8("\xe2\x82"));          // cut short
}

}  // namespace
