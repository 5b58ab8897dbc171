// Event payloads too large for a script wait as parcels that only their
// window can take, once.

#include "app/event_parcels.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

// The id inside a script that hands over a parcel.
std::string parcel_id(const std::string& script) {
  auto end = script.rfind('"');
  // Takes the text between the last two double quotes. For a script ending x"ab"), the last quote
  // is at 4 and the one before it at 1, so the id is ab.
  auto start = script.rfind('"', end - 1);
  return script.substr(start + 1, end - start - 1);
}

TEST(EventParcels, SmallPayloadsGoInlineAndLargeOnesByAOneTimeIdForTheirWindowOnly) {
  EventParcels parcels;
  std::string small = event_script("win-0", "quillory:open-file", "/notes/ä.md", parcels);
  EXPECT_EQ(small, R"(window.__quilloryEvent&&window.__quilloryEvent("quillory:open-file","/notes/\u00e4.md"))");

  // Content longer than kInlineLimit forces a parcel. The script then passes null as the payload
  // and a 64-character id as a third argument, and stays under 200 bytes.
  Json tab = {{"tab", {{"content", std::string(EventParcels::kInlineLimit, 'x') + "ä"}}}, {"x", 12}};
  std::string large = event_script("win-0", "quillory:adopt-tab", tab, parcels);
  EXPECT_LT(large.size(), 200u);
  EXPECT_EQ(large.rfind(R"(window.__quilloryEvent&&window.__quilloryEvent("quillory:adopt-tab",null,")", 0), 0u);
  std::string id = parcel_id(large);
  EXPECT_EQ(id.size(), 64u);

  EXPECT_EQ(parcels.take("main", id), std::nullopt) << "another window";
  auto taken = parcels.take("win-0", id);
  ASSERT_TRUE(taken);
  EXPECT_EQ(Json::parse(*taken), tab);  // UTF-8 as it was
  EXPECT_EQ(parcels.take("win-0", id), std::nullopt) << "taken once";
}

TEST(EventParcels, WhatAPageLeavesIsDroppedWithItAndCapped) {
  EventParcels parcels;
  std::string gone = parcels.put("win-1", "{}");
  std::string kept = parcels.put("main", "[1]");
  parcels.drop_window("win-1");
  EXPECT_EQ(parcels.take("win-1", gone), std::nullopt);

  std::string oldest = parcels.put("win-2", "0");
  // kMaxPerWindow parcels fill win-2's cap, so one more pushes out the oldest. oldest can then no
  // longer be taken, while newest can.
  for (std::size_t i = 1; i < EventParcels::kMaxPerWindow; ++i) parcels.put("win-2", "1");
  std::string newest = parcels.put("win-2", "2");
  EXPECT_EQ(parcels.take("win-2", oldest), std::nullopt);
  EXPECT_EQ(parcels.take("win-2", newest), "2");
  EXPECT_EQ(parcels.take("main", kept), "[1]") << "other windows keep theirs";
}

}  // namespace
}  // namespace quillory
