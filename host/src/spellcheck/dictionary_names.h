#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The dictionary every language falls back to.
inline constexpr const char* kFallbackDictionary = "en_US";

// Dictionary names to try, in order, for a BCP-47 tag from the page: the
// full tag in Enchant's form ("en-us" gives "en_US"), its base language,
// then the fallback. The tag is outside input that reaches a dictionary
// lookup (a file name in the end), so only the tag's own shape is accepted;
// anything else checks in the fallback.
std::vector<std::string> dictionary_names(std::string_view tag);

}  // namespace quillory
