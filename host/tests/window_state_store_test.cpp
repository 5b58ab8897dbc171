/*
 * Tests WindowStateStore, which keeps each window's placement under a name in one file and reads
 * it back on a later run. It also tests fit_to_work_areas, which moves a stored placement back
 * onto the monitors. Entries named "ghost" are never kept, and damaged or malformed entries read
 * as absent. A placement that can still be reached is left unchanged, while a lost one is moved
 * into a work area.
 */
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
  // Position, size and four flags. second differs from main in every flag and has a negative x.
  WindowState main{10, 20, 1100, 760, true, true, false, false};
  WindowState second{-5, 0, 800, 600, false, false, true, true};
  {
    // again reads only what this first store left in the file after it went out of scope.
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
  // Each text is wrong in its own way: not JSON, not an object, a non-numeric x, a zero width, and
  // a ghost entry. None of them yields a state.
  for (const char* text : {"not json", "[1,2]", R"({"main":{"x":"a"}})",
                           R"({"main":{"x":0,"y":0,"width":0,"height":5}})",
                           R"({"ghost":{"x":0,"y":0,"width":10,"height":10}})"}) {
    std::ofstream(file, std::ios::trunc) << text;
    WindowStateStore store(file);
    EXPECT_EQ(store.get("main"), std::nullopt) << text;
    EXPECT_EQ(store.get("ghost"), std::nullopt) << text;
  }
}

TEST(FitToWorkAreasTest, KeepsReachablePlacementsAndBringsBackLostOnes) {
  // Two monitors side by side; the left one has a panel along its top.
  const std::vector<ScreenArea> areas = {{0, 32, 1400, 868}, {1400, 0, 1920, 1080}};
  struct Case {
    const char* what;
    WindowState stored;
    WindowState shown;
  };
  // The flags keep their default values.
  auto at = [](int x, int y, int w, int h) { return WindowState{x, y, w, h}; };
  // Worked examples. "Far beyond" is pulled to the right and bottom edges of the second monitor: x
  // = 1400 + 1920 - 900 = 2420 and y = 1080 - 600 = 480. "Title bar below the bottom edge" moves
  // up until the window's bottom meets 900, giving y = 900 - 600 = 300. A window larger than every
  // monitor fills the second one.
  const std::vector<Case> cases = {
      {"inside the first", at(100, 100, 900, 600), at(100, 100, 900, 600)},
      {"on the second", at(1500, 50, 900, 600), at(1500, 50, 900, 600)},
      {"across both", at(1000, 100, 900, 600), at(1000, 100, 900, 600)},
      {"mostly off to the left, edge still showing", at(-800, 100, 900, 600),
       at(-800, 100, 900, 600)},
      {"far beyond every monitor", at(3000, 2000, 900, 600), at(2420, 480, 900, 600)},
      {"above the top", at(200, -500, 900, 600), at(200, 32, 900, 600)},
      {"under the panel", at(200, 10, 900, 600), at(200, 32, 900, 600)},
      {"title bar below the bottom edge", at(200, 890, 900, 600), at(200, 300, 900, 600)},
      {"off to the left", at(-2000, 100, 900, 600), at(0, 100, 900, 600)},
      {"larger than any monitor", at(5000, 5000, 4000, 3000), at(1400, 0, 1920, 1080)},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_to_work_areas(c.stored, areas), c.shown) << c.what;
  // With no work areas, the placement comes back unchanged.
  EXPECT_EQ(fit_to_work_areas(at(3000, 2000, 900, 600), {}), at(3000, 2000, 900, 600));
}

}  // namespace
