#include "spellcheck/dictionary_names.h"

#include <algorithm>
#include <cctype>

namespace quillory {

namespace {

// Longest tag worth keeping (RFC 5646 asks implementations to keep 35).
constexpr std::size_t kMaxTagLength = 35;
constexpr std::size_t kMaxSubtagLength = 8;

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

// Letters, digits and hyphens; subtags of 1 to 8 characters; the first one
// (the language) letters only.
bool has_tag_shape(std::string_view tag) {
  if (tag.empty() || tag.size() > kMaxTagLength) return false;
  std::size_t subtag = 0;
  bool first = true;
  for (char c : tag) {
    if (c == '-') {
      if (subtag == 0) return false;
      subtag = 0;
      first = false;
      continue;
    }
    if (!is_ascii_letter(c) && !(is_ascii_digit(c) && !first)) return false;
    if (++subtag > kMaxSubtagLength) return false;
  }
  return subtag != 0;
}

// Tags compare without regard to case; dictionaries are named in the
// canonical case: language lower, script title, region upper.
std::string canonical_case(std::string_view tag) {
  std::string out(tag);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= out.size(); ++i) {
    if (i < out.size() && out[i] != '-') continue;
    std::size_t length = i - start;
    for (std::size_t j = start; j < i; ++j) {
      bool upper = start != 0 && (length == 2 || (length == 4 && j == start));
      out[j] = upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(out[j])))
                     : static_cast<char>(std::tolower(static_cast<unsigned char>(out[j])));
    }
    start = i + 1;
  }
  return out;
}

}  // namespace

std::vector<std::string> dictionary_names(std::string_view tag) {
  std::vector<std::string> names;
  auto add = [&names](std::string name) {
    if (std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(std::move(name));
  };
  if (has_tag_shape(tag)) {
    std::string full = canonical_case(tag);
    std::replace(full.begin(), full.end(), '-', '_');
    add(full);
    add(full.substr(0, full.find('_')));
  }
  add(kFallbackDictionary);
  return names;
}

}  // namespace quillory
