/*
 * Reads and builds the packed asset image laid out as the header describes, and maps file names to
 * content types. pack_assets compresses each file with Brotli, writes the index with offsets into
 * the concatenated compressed data, then appends that data. parse reads the index with a
 * bounds-checked Reader and records entries that point into the caller's buffer, so that buffer
 * must outlive the table. decompress inflates one entry into a buffer of its recorded raw size.
 */
#include "assets/asset_table.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace quillory {

namespace {

class Reader {
 public:
  Reader(const std::uint8_t* d, std::size_t n) : d_(d), n_(n) {}
  // Little-endian unsigned value of 1 to 8 bytes; e.g. bytes 02 01 read with bytes=2 give 258.
  std::uint64_t uint(int bytes) {
    need(bytes);
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= std::uint64_t(d_[pos_ + i]) << (8 * i);
    pos_ += bytes;
    return v;
  }
  std::string_view text(std::size_t len) {
    need(len);
    std::string_view s(reinterpret_cast<const char*>(d_ + pos_), len);
    pos_ += len;
    return s;
  }
  std::size_t pos() const { return pos_; }

 private:
  // Compares k with the bytes left instead of computing pos_ + k, so a huge length cannot wrap
  // around.
  void need(std::size_t k) const {
    if (k > n_ - pos_) throw std::runtime_error("asset table is truncated");
  }
  const std::uint8_t* d_;
  std::size_t n_;
  std::size_t pos_ = 0;
};

void put(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>((v >> (8 * i)) & 0xFF));
}

}  // namespace

AssetTable AssetTable::parse(const std::uint8_t* data, std::size_t size) {
  Reader r(data, size);
  // The version field must be 1.
  if (r.text(4) != "QYAT" || r.uint(4) != 1) throw std::runtime_error("not an asset table");
  // A count larger than the entries present fails when the Reader runs out of bytes.
  std::uint64_t count = r.uint(4);
  struct Raw {
    std::string path;
    // A view into data, not a copy, so each AssetEntry's content_type points into the image.
    std::string_view type;
    std::uint64_t offset, size, raw;
  };
  std::vector<Raw> raws;
  for (std::uint64_t i = 0; i < count; ++i) {
    Raw e;
    e.path = std::string(r.text(r.uint(2)));
    e.type = r.text(r.uint(2));
    e.offset = r.uint(8);
    e.size = r.uint(8);
    e.raw = r.uint(8);
    raws.push_back(std::move(e));
  }
  // Offsets are counted from the end of the index, where the compressed data begins.
  std::size_t base = r.pos();
  AssetTable table;
  for (auto& e : raws) {
    // Checked with two subtractions so offset + size cannot overflow; base <= size holds because
    // the Reader has already read that far.
    if (e.offset > size - base || e.size > size - base - e.offset) {
      throw std::runtime_error("asset " + e.path + " lies outside the table");
    }
    // A duplicate path keeps the later entry.
    table.entries_[e.path] = AssetEntry{e.type, data + base + e.offset, e.size, e.raw};
  }
  return table;
}

const AssetEntry* AssetTable::find(std::string_view path) const {
  auto it = entries_.find(path);
  return it == entries_.end() ? nullptr : &it->second;
}

std::optional<std::vector<std::uint8_t>> AssetTable::decompress(const AssetEntry& entry) const {
  // The output buffer is exactly raw_size: decoding fails if the data needs more room, and a
  // shorter result is rejected too.
  std::vector<std::uint8_t> out(entry.raw_size);
  std::size_t out_size = out.size();
  if (BrotliDecoderDecompress(entry.size, entry.data, &out_size, out.data()) !=
          BROTLI_DECODER_RESULT_SUCCESS ||
      out_size != entry.raw_size) {
    return std::nullopt;
  }
  return out;
}

std::vector<std::uint8_t> pack_assets(const std::vector<PackedFile>& files, int quality) {
  std::vector<std::vector<std::uint8_t>> compressed;
  for (const auto& f : files) {
    // When BrotliEncoderMaxCompressedSize returns 0, the input size plus 1024 bytes is used as the
    // buffer.
    std::size_t cap = BrotliEncoderMaxCompressedSize(f.bytes.size());
    std::vector<std::uint8_t> c(cap == 0 ? f.bytes.size() + 1024 : cap);
    std::size_t n = c.size();
    if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, f.bytes.size(),
                               f.bytes.data(), &n, c.data())) {
      throw std::runtime_error("cannot compress " + f.path);
    }
    c.resize(n);
    compressed.push_back(std::move(c));
  }
  std::vector<std::uint8_t> out{'Q', 'Y', 'A', 'T'};
  put(out, 1, 4);
  // put keeps only the low bytes of each value: 4 for the count, 2 for the lengths and 8 for the
  // offsets and sizes.
  put(out, files.size(), 4);
  // Offsets run through the compressed blobs in file order; e.g. blobs of 10 and 20 bytes get
  // offsets 0 and 10.
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    put(out, files[i].path.size(), 2);
    out.insert(out.end(), files[i].path.begin(), files[i].path.end());
    put(out, files[i].content_type.size(), 2);
    out.insert(out.end(), files[i].content_type.begin(), files[i].content_type.end());
    put(out, offset, 8);
    put(out, compressed[i].size(), 8);
    put(out, files[i].bytes.size(), 8);
    offset += compressed[i].size();
  }
  // The data follows the whole index, which is where parse puts its base.
  for (const auto& c : compressed) out.insert(out.end(), c.begin(), c.end());
  return out;
}

std::string content_type_for(std::string_view name) {
  static const std::map<std::string, std::string, std::less<>> types = {
      {"html", "text/html; charset=utf-8"},  {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"}, {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},    {"json", "application/json"},
      {"map", "application/json"},           {"txt", "text/plain; charset=utf-8"},
      {"svg", "image/svg+xml"},              {"svgz", "image/svg+xml"},
      {"png", "image/png"},                  {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},                {"jfif", "image/jpeg"},
      {"gif", "image/gif"},                  {"webp", "image/webp"},
      {"bmp", "image/bmp"},                  {"avif", "image/avif"},
      {"ico", "image/x-icon"},               {"tif", "image/tiff"},
      {"tiff", "image/tiff"},                {"woff", "font/woff"},
      {"woff2", "font/woff2"},               {"ttf", "font/ttf"},
      {"otf", "font/otf"},                   {"wasm", "application/wasm"},
      {"mp3", "audio/mpeg"},                 {"wav", "audio/wav"},
      {"ogg", "audio/ogg"},                  {"pdf", "application/pdf"},
  };
  // Only the last path component is searched for a dot, so "a.b/file" has no extension.
  auto slash = name.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  auto dot = base.find_last_of('.');
  // No dot, an empty extension (as in "name.") or an unknown one gives application/octet-stream.
  if (dot == std::string_view::npos) return "application/octet-stream";
  std::string ext(base.substr(dot + 1));
  // Extensions are lowercased, so "PNG" matches "png".
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  auto it = types.find(ext);
  return it == types.end() ? "application/octet-stream" : it->second;
}

}  // namespace quillory
