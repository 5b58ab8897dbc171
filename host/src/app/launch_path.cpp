/*
 * Turns a launch's arguments into an absolute, normalised UTF-8 path. launch_path picks the
 * candidate and joins it to cwd when it is relative, and is_valid_utf8 vets the result.
 */
#include "app/launch_path.h"

#include <unistd.h>

#include <filesystem>

namespace quillory {

bool is_valid_utf8(std::string_view text) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    unsigned char c = s[i];
    std::size_t len;
    std::uint32_t cp;
    if (c < 0x80) { ++i; continue; }
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    // A sequence cut short by the end of the text fails.
    if (i + len > n) return false;
    for (std::size_t k = 1; k < len; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms, code points past U+10FFFF and surrogates: C0 80 decodes to 0, below
    // the two-byte minimum of 0x80.
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::optional<std::string> current_directory() {
  std::error_code ec;
  auto dir = std::filesystem::current_path(ec);
  if (ec) return std::nullopt;
  return dir.string();
}

std::optional<std::string> launch_path(const std::vector<std::string>& argv,
                                       const std::optional<std::string>& cwd) {
  const std::string* candidate = nullptr;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    // Every dash-led argument is skipped, "-" and "--" included.
    if (argv[i].rfind('-', 0) == 0) continue;
    candidate = &argv[i];
    break;
  }
  // An empty first candidate ends the search instead of falling through to later arguments.
  if (candidate == nullptr || candidate->empty()) return std::nullopt;

  std::filesystem::path path(*candidate);
  if (!path.is_absolute()) {
    // A relative path without a working directory yields nothing.
    if (!cwd || cwd->empty()) return std::nullopt;
    path = std::filesystem::path(*cwd) / path;
  }
  std::string result = path.lexically_normal().string();
  if (!is_valid_utf8(result)) return std::nullopt;
  return result;
}

}  // namespace quillory
