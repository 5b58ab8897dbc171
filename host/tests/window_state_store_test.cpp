#include "app/window_state_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace quillory;
namespace fs = std::filesystem;

namespace {

class WindowStateStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qy-ws-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    file = (dir / WindowStateStore::kFileName).string();
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
  std::string file;
};

TEST_F(WindowStateStoreTest, KeepsEveryKindOfStateAcrossRunsButNeverTheGhost) {
  WindowState main{10, 20, 1100, 760, true, true, false, false};
  WindowState second{-5, 0, 800, 600, false, false, true, true};
  {
    WindowStateStore store(file);
    store.put("main", main);
    store.put("win-3", second);
    store.put("ghost", main);
  }
  WindowStateStore again(file);
  EXPECT_EQ(again.get("main"), main);
  EXPECT_EQ(again.get("win-3"), second);
  EXPECT_EQ(again.get("ghost"), std::nullopt);
}

TEST_F(WindowStateStoreTest, IgnoresDamagedOrForeignEntries) {
  for (const char* text : {"not json", "[1,2]", R"({"main":{"x":"a"}})",
                           R"({"main":{"x":0,"y":0,"width":0,"height":5}})",
                           R"({"ghost":{"x":0,"y":0,"width":10,"height":10}})"}) {
    std::ofstream(file, std::ios::trunc) << text;
    WindowStateStore store(file);
    EXPECT_EQ(store.get("main"), std::nullopt) << text;
    EXPECT_EQ(store.get("ghost"), std::nullopt) << text;
  }
}

}  // namespace
