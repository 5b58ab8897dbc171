/*
 * Checks a bare file name against a set of naming rules and returns the first message that
 * applies, or an empty string when none does. UTF-8 is validated first; then the checks work on
 * code points: blank and dot names, length in UTF-16 units, trailing characters, forbidden
 * characters, and finally reserved device stems.
 */
#include <glib.h>

#include <algorithm>
#include <array>

#include "files/file_commands.h"

namespace quillory {

namespace {

constexpr const char* kInvalidName =
    "Enter a valid file name without folders, or a trailing space or period.";
constexpr const char* kReservedName = "That name is reserved by Windows. Choose another name.";

std::vector<gunichar> code_points(const std::string& text) {
  std::vector<gunichar> out;
  for (const char* p = text.c_str(); *p != '\0'; p = g_utf8_next_char(p)) {
    out.push_back(g_utf8_get_char(p));
  }
  return out;
}

bool is_reserved_stem(const std::vector<gunichar>& stem) {
  std::string upper;
  for (gunichar c : stem) {
    if (c >= 0x80) return false;  // every device name is plain ASCII
    upper.push_back(static_cast<char>(g_ascii_toupper(static_cast<char>(c))));
  }
  static constexpr std::array<const char*, 6> kDevices = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  return std::find(kDevices.begin(), kDevices.end(), upper) != kDevices.end();
}

bool is_numbered_device(const std::vector<gunichar>& stem) {
  // Exactly four code points: COM1 can match, COM10 cannot.
  if (stem.size() != 4) return false;
  std::string head;
  for (int i = 0; i < 3; ++i) {
    if (stem[i] >= 0x80) return false;
    head.push_back(static_cast<char>(g_ascii_toupper(static_cast<char>(stem[i]))));
  }
  gunichar last = stem[3];
  bool digit = (last >= '1' && last <= '9') || last == 0xB9 || last == 0xB2 || last == 0xB3;
  return (head == "COM" || head == "LPT") && digit;
}

}  // namespace

std::string file_name_problem(const std::string& name) {
  if (!g_utf8_validate(name.c_str(), static_cast<gssize>(name.size()), nullptr)) return kInvalidName;
  std::vector<gunichar> chars = code_points(name);
  // An empty name is blank too, since all_of over nothing is true, so chars.back() below always
  // has an element.
  bool blank = std::all_of(chars.begin(), chars.end(), [](gunichar c) { return g_unichar_isspace(c); });
  if (blank || name == "." || name == "..") return kInvalidName;
  std::size_t utf16_units = 0;
  // Code points above the basic plane take two UTF-16 units: 200 such characters count 400 and are
  // refused.
  for (gunichar c : chars) utf16_units += c >= 0x10000 ? 2 : 1;
  if (utf16_units > 255) return kInvalidName;
  if (chars.back() == ' ' || chars.back() == '.') return kInvalidName;
  for (gunichar c : chars) {
    if (c < 32) return kInvalidName;
    if (c < 128 && std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) {
      return kInvalidName;
    }
  }
  // The stem ends at the first dot, so con.txt and CON.tar.gz both test CON.
  auto dot = std::find(chars.begin(), chars.end(), gunichar('.'));
  std::vector<gunichar> stem(chars.begin(), dot);
  if (is_reserved_stem(stem) || is_numbered_device(stem)) return kReservedName;
  return {};
}

}  // namespace quillory
