/*
 * Stores and tracks kept PDF copies. pdf_source_id hashes the bytes to a 32-hex-digit id, and
 * kept_copy_stem turns an id into a file-safe stem. keep_pdf_source writes a copy only when its
 * name matches that id and the file does not already hold the same bytes. PdfSourceUse records,
 * for each window, the stems it reported and the stems travelling to it. remove_unused_pdf_source
 * asks an in_use predicate, such as PdfSourceUse::in_use, before it deletes.
 */
#include "files/kept_sources.h"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/folders.h"
#include "files/file_commands.h"
#include "files/ink_sidecars.h"
#include "files/os_error.h"
#include "files/path_safety.h"

namespace quillory {

namespace {

// 16 of the 32 digest bytes, which gives 32 hex characters.
constexpr std::size_t kIdBytes = 16;

// The stem of a file named "<stem>.pdf" in a folder named "pdf-sources";
// throws "Not a kept PDF copy" for anything else.
std::string kept_copy_stem_of(const std::string& path) {
  std::string name = file_name_of(path);
  auto dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0 || name.substr(dot + 1) != "pdf" ||
      file_name_of(parent_of(path)) != "pdf-sources") {
    throw CommandError("Not a kept PDF copy");
  }
  return name.substr(0, dot);
}

// The size from stat is compared first, so a file of another length is rejected without being
// read. A failed read counts as not holding the bytes, which makes keep_pdf_source rewrite the
// file.
bool file_holds(const std::string& path, std::string_view bytes) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
      static_cast<std::uint64_t>(st.st_size) != bytes.size()) {
    return false;
  }
  try {
    auto held = read_binary(path);
    return held.size() == bytes.size() && std::memcmp(held.data(), bytes.data(), bytes.size()) == 0;
  } catch (const CommandError&) {
    return false;
  }
}

}  // namespace

std::string pdf_source_id(std::string_view bytes) {
  GChecksum* sum = g_checksum_new(G_CHECKSUM_SHA256);
  // GLib takes lengths as gssize: feed very large inputs in pieces.
  constexpr std::size_t kPiece = std::size_t{1} << 30;
  // With 1 GiB pieces, a 2.5 GiB input is fed as 1 GiB, then 1 GiB, then 0.5 GiB.
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    std::size_t n = std::min(kPiece, bytes.size() - at);
    g_checksum_update(sum, reinterpret_cast<const guchar*>(bytes.data() + at), static_cast<gssize>(n));
  }
  guint8 digest[32];
  gsize length = sizeof digest;
  g_checksum_get_digest(sum, digest, &length);
  g_checksum_free(sum);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string id;
  for (std::size_t i = 0; i < kIdBytes; ++i) {
    // High nibble first, so the byte 0x3f becomes "3f".
    id.push_back(kHex[digest[i] >> 4]);
    id.push_back(kHex[digest[i] & 15]);
  }
  return id;
}

std::string kept_copy_stem(const std::string& id) {
  std::string stem = id;
  for (char& c : stem) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                 c == '-';
    // Ids come from tab records as arbitrary strings. "a/b.c" becomes "a_b_c", so a stem never
    // holds a separator or a dot.
    if (!plain) c = '_';
  }
  return stem;
}

bool keep_pdf_source(const std::string& path, std::string_view bytes, const std::string& data_folder) {
  require_safe_path(path);
  std::string stem = kept_copy_stem_of(path);
  // This check runs before the file comparison, so mismatched bytes are refused even when the file
  // exists.
  if (stem != pdf_source_id(bytes)) throw CommandError("The PDF does not match the kept copy's name");
  if (file_holds(path, bytes)) return false;
  make_private_folder(parent_of(path));
  write_binary(path, bytes, data_folder, true);
  return true;
}

void PdfSourceUse::report(const std::string& window, const std::vector<std::string>& ids) {
  std::set<std::string> stems;
  for (const auto& id : ids) stems.insert(kept_copy_stem(id));
  // Ids the window now reports have arrived. The window's travelling entry is dropped once it is
  // empty.
  if (auto it = travelling_.find(window); it != travelling_.end()) {
    for (const auto& stem : stems) it->second.erase(stem);
    if (it->second.empty()) travelling_.erase(it);
  }
  if (stems.empty()) reported_.erase(window);
  else reported_[window] = std::move(stems);
}

void PdfSourceUse::in_transit(const std::string& window, const std::vector<std::string>& ids) {
  for (const auto& id : ids) travelling_[window].insert(kept_copy_stem(id));
}

void PdfSourceUse::window_closed(const std::string& window) {
  reported_.erase(window);
  travelling_.erase(window);
}

bool PdfSourceUse::in_use(const std::string& stem) const {
  // A stem counts as used when any window has reported it or is about to receive it.
  for (const auto* uses : {&reported_, &travelling_}) {
    for (const auto& [window, stems] : *uses) {
      if (stems.count(stem) != 0) return true;
    }
  }
  return false;
}

std::vector<std::string> pdf_source_ids_of_tab(const Json& tab) {
  if (!tab.is_object()) return {};
  auto canvas = tab.find("canvas");
  if (canvas == tab.end() || !canvas->is_object()) return {};
  auto pdf = canvas->find("pdf");
  if (pdf == canvas->end() || !pdf->is_object()) return {};
  auto id = pdf->find("id");
  if (id == pdf->end() || !id->is_string()) return {};
  return {id->get<std::string>()};
}

void remove_unused_pdf_source(const std::string& path, const std::function<bool(const std::string&)>& in_use) {
  require_safe_path(path);
  std::string stem = kept_copy_stem_of(path);
  // An empty function means nothing is in use, so the copy is removed.
  if (in_use && in_use(stem)) return;
  remove_pdf_source(path);
}

}  // namespace quillory
