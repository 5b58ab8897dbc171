/*
 * Packs named assets with a content type each into one image through pack_assets, parses the image
 * back with AssetTable, and checks entry count, lookup, decompressed bytes and stored content
 * type. It also checks that truncated or altered images throw, and that content_type_for picks a
 * type from the extension regardless of case.
 */
#include "assets/asset_table.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

TEST(AssetTableTest, RoundTripsFilesThroughBrotli) {
  // Covers a large entry of 200000 varied bytes alongside a tiny one and an empty one, so both
  // ends of the size range round-trip.
  std::vector<std::uint8_t> big(200000);
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 % 251);
  auto image = pack_assets({{"a.css", "text/css; charset=utf-8", {'b', '{', '}'}},
                            {"empty.txt", "text/plain", {}},
                            {"big.bin", "application/octet-stream", big}},
                           5);
  AssetTable table = AssetTable::parse(image.data(), image.size());
  EXPECT_EQ(table.size(), 3u);
  ASSERT_NE(table.find("big.bin"), nullptr);
  EXPECT_EQ(table.decompress(*table.find("big.bin")), big);
  EXPECT_EQ(table.decompress(*table.find("empty.txt")), std::vector<std::uint8_t>{});
  EXPECT_EQ(table.find("a.css")->content_type, "text/css; charset=utf-8");
  EXPECT_EQ(table.find("missing"), nullptr);
}

TEST(AssetTableTest, RejectsDamagedImages) {
  auto image = pack_assets({{"a.js", "text/javascript", {'1', '2', '3'}}}, 5);
  // Truncations at zero, at points inside the image and one byte short of the end must each throw,
  // so the parser checks the full length.
  for (std::size_t cut : {std::size_t{0}, std::size_t{6}, std::size_t{20}, image.size() - 1}) {
    EXPECT_THROW(AssetTable::parse(image.data(), cut), std::runtime_error) << cut;
  }
  // Altering the first byte alone must also make parsing throw.
  image[0] = 'X';
  EXPECT_THROW(AssetTable::parse(image.data(), image.size()), std::runtime_error);
}

TEST(ContentTypeTest, ByExtensionInAnyCase) {
  EXPECT_EQ(content_type_for("index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(content_type_for("assets/x.JS"), "text/javascript; charset=utf-8");
  EXPECT_EQ(content_type_for("f.woff2"), "font/woff2");
  EXPECT_EQ(content_type_for("noext"), "application/octet-stream");
}

}  // namespace
