// Packs every file of the built document UI into one Brotli-compressed table.
// Usage: pack_assets <dist folder> <output file>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "assets/asset_table.h"

namespace fs = std::filesystem;

// Returns 2 for wrong usage, 1 when the folder has no index.html or any step throws, and 0 on
// success.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pack_assets <dist folder> <output file>\n";
    return 2;
  }
  try {
    fs::path root(argv[1]);
    if (!fs::is_regular_file(root / "index.html")) {
      std::cerr << "pack_assets: " << root << " holds no index.html; build the UI first\n";
      return 1;
    }
    std::vector<quillory::PackedFile> files;
    // Only regular files are packed. Each path is stored relative to the root with forward
    // slashes, so js/app.js under the root is stored as js/app.js. The content type is chosen from
    // that path.
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_regular_file()) continue;
      std::ifstream in(e.path(), std::ios::binary);
      quillory::PackedFile f;
      f.path = fs::relative(e.path(), root).generic_string();
      f.content_type = quillory::content_type_for(f.path);
      f.bytes.assign(std::istreambuf_iterator<char>(in), {});
      files.push_back(std::move(f));
    }
    // Sorting by path makes the table independent of the directory iteration order, so the same
    // files give the same output.
    std::sort(files.begin(), files.end(), [](auto& a, auto& b) { return a.path < b.path; });
    auto table = quillory::pack_assets(files, 9);
    // Writes to the output name plus ".tmp" and then renames, so the real output is replaced only
    // after a complete, successful write.
    fs::path tmp = fs::path(argv[2]).concat(".tmp");
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(table.data()), static_cast<std::streamsize>(table.size()));
      if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, argv[2]);
    std::cout << "pack_assets: " << files.size() << " files, " << table.size() << " bytes\n";
  } catch (const std::exception& e) {
    std::cerr << "pack_assets: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
