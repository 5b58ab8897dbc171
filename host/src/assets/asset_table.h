#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// One file of the document UI, stored Brotli-compressed.
struct AssetEntry {
  std::string_view content_type;
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;      // compressed
  std::size_t raw_size = 0;  // after decompression
};

// The document UI's files keyed by path ("index.html", "assets/app.js").
// Layout: "QYAT", u32 version, u32 count, then per file u16 path length,
// path, u16 type length, type, u64 offset, u64 size, u64 raw size; then
// the compressed data, offsets counted from its start. Little endian.
class AssetTable {
 public:
  // Reads a table image; throws std::runtime_error when it is malformed.
  static AssetTable parse(const std::uint8_t* data, std::size_t size);
  // The table linked into this executable.
  static const AssetTable& embedded();

  const AssetEntry* find(std::string_view path) const;
  std::optional<std::vector<std::uint8_t>> decompress(const AssetEntry& entry) const;
  std::size_t size() const { return entries_.size(); }

 private:
  std::map<std::string, AssetEntry, std::less<>> entries_;
};

struct PackedFile {
  std::string path;
  std::string content_type;
  std::vector<std::uint8_t> bytes;
};

// Builds a table image from files (used by the build and by tests).
std::vector<std::uint8_t> pack_assets(const std::vector<PackedFile>& files, int quality);

// Content type for a file name, by its extension.
std::string content_type_for(std::string_view name);

}  // namespace quillory
