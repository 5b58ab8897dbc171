/*
 * Tests find_docs, which walks a folder tree and returns FoundDoc entries with a name, path, size
 * and modification time for document files whose names match a query. Each test builds files in a
 * TempDir and calls find_docs with a root, a query and a result limit. The tests cover ranking,
 * which extensions count, which folders are skipped, the cap on results and the budget of visited
 * entries.
 */
#include "files/find_docs.h"

#include <gtest/gtest.h>

#include <chrono>

#include "temp_dir.h"

using namespace quillory;
namespace fs = std::filesystem;

namespace {

// Keeps only the names, in returned order, so that ranking can be compared as a single vector.
std::vector<std::string> names(const std::vector<FoundDoc>& docs) {
  std::vector<std::string> out;
  for (const auto& d : docs) out.push_back(d.name);
  return out;
}

TEST(FindDocsTest, RanksNamesBeginningWithTheQueryFirst) {
  TempDir dir;
  for (const char* n : {"plan.md", "Planning.md", "MyPlan.txt", "plan.pdf", "notes.MD", "a.markdown"}) {
    dir.write(n, "x");
  }
  // The query is trimmed and matched without regard to case. plan.md and Planning.md begin with it
  // and come before MyPlan.txt, which only contains it. plan.pdf matches the name but is not a
  // document type, so it is left out.
  auto found = find_docs(dir.str(), "  Plan ", 40);
  EXPECT_EQ(names(found), (std::vector<std::string>{"plan.md", "Planning.md", "MyPlan.txt"}));
  EXPECT_EQ(found[0].path, dir / "plan.md");
  // A blank query matches every .md, .MD, .txt and .markdown file, and plan.pdf is still excluded.
  // In the expected order, shorter names come first.
  EXPECT_EQ(names(find_docs(dir.str(), " ", 40)),
            (std::vector<std::string>{"plan.md", "notes.MD", "MyPlan.txt", "a.markdown", "Planning.md"}));
}

TEST(FindDocsTest, ReportsSizeAndModificationTime) {
  TempDir dir;
  std::string path = dir.write("note.md", "12345");
  // Backdating by an hour makes sure the rewrite below gets a strictly later time, even on a file
  // system with a coarse clock.
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
  auto before = find_docs(dir.str(), "", 10);
  ASSERT_EQ(before.size(), 1u);
  EXPECT_EQ(before[0].size, 5u);
  dir.write("note.md", "123456");
  auto after = find_docs(dir.str(), "", 10);
  EXPECT_EQ(after[0].size, 6u);
  EXPECT_GT(after[0].modified_ms, before[0].modified_ms);
}

TEST(FindDocsTest, SkipsHiddenFoldersNodeModulesLinksAndDeepFolders) {
  TempDir dir;
  dir.write(".git/hidden.md", "x");
  dir.write("NODE_MODULES/pkg.md", "x");
  dir.write("src/.dotfile.md", "x");
  dir.write("1/2/3/4/5/6/six.md", "x");
  dir.write("1/2/3/4/5/6/7/seven.md", "x");
  std::string real = dir.write("elsewhere/linked.md", "x");
  fs::create_directories(dir / "tree");
  fs::create_symlink(real, dir / "tree/link.md");
  fs::create_symlink(dir / "elsewhere", dir / "tree/folder-link");
  // Only three names remain. Dot files are kept but dot folders are not. NODE_MODULES is skipped
  // in any case. A depth of six is allowed but seven is not. linked.md appears once, through its
  // real folder, because neither the file link nor the folder link is followed.
  auto found = names(find_docs(dir / "", "", 2000));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{".dotfile.md", "linked.md", "six.md"}));
}

TEST(FindDocsTest, LimitsAndRoots) {
  TempDir dir;
  // 2100 files is more than the 2000 that the next checks expect as the ceiling.
  for (int i = 0; i < 2100; ++i) dir.write("many/n" + std::to_string(i) + ".md", "");
  EXPECT_TRUE(find_docs(dir / "many", "", 0).empty());
  // Asking for 5000 still yields 2000, so results are capped no matter how large the limit is.
  EXPECT_EQ(find_docs(dir / "many", "", 5000).size(), 2000u);
  EXPECT_EQ(find_docs(dir / "many", "n1", 10).size(), 10u);
  // A root that is a file, or a root that does not exist, yields an empty result rather than an
  // error.
  EXPECT_TRUE(find_docs(dir / "many/n1.md", "", 10).empty());
  EXPECT_TRUE(find_docs(dir / "missing", "", 10).empty());
}

TEST(FindDocsTest, StopsAfterTheEntryBudget) {
  TempDir dir;
  // 4999 plain entries sort before the folder "z", so its document is the
  // 5001st entry and is never reached.
  for (int i = 0; i < 4999; ++i) dir.write("a" + std::to_string(i) + ".bin", "");
  dir.write("z/late.md", "");
  EXPECT_TRUE(find_docs(dir.str(), "late", 10).empty());
  // Removing two entries moves the folder's document from 5001st to 4999th. This shows that the
  // budget counts every visited entry, not only documents.
  fs::remove(dir / "a0.bin");
  fs::remove(dir / "a1.bin");
  EXPECT_EQ(names(find_docs(dir.str(), "late", 10)), (std::vector<std::string>{"late.md"}));
}

}  // namespace
