/*
 * Exposes the asset bundle linked into the binary between two symbols; it is parsed on the first
 * call, and every later call returns the same table.
 */
#include "assets/asset_table.h"

extern "C" {
extern const std::uint8_t quillory_assets_start[];
extern const std::uint8_t quillory_assets_end[];
}

namespace quillory {

const AssetTable& AssetTable::embedded() {
  static const AssetTable table = parse(
      quillory_assets_start, static_cast<std::size_t>(quillory_assets_end - quillory_assets_start));
  return table;
}

}  // namespace quillory
