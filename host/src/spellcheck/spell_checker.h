#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "commands/reply.h"
#include "spellcheck/enchant_dictionaries.h"

namespace quillory {

// Bounds on one spell_check call.
inline constexpr std::size_t kMaxWordsChecked = 2000;
inline constexpr std::size_t kMaxWordBytes = 512;
inline constexpr std::size_t kMaxSuggestions = 8;

// spell_check and spell_add. Safe to call from any thread: calls take turns
// on the loaded dictionaries. Failures throw CommandError with the checker's
// text, and a failed check replies no partial list.
class SpellChecker {
 public:
  // One {word, misspelled, suggestions} object per word in request order:
  // the first 2000 words, skipping any longer than 512 bytes. Suggestions
  // are looked up only for misspelled words, and only when asked for.
  Json check(const std::vector<std::string>& words, std::string_view language, bool suggestions);

  // Adds the word to the personal word list of `language`'s dictionary;
  // refuses empty text, white space and words over 512 bytes.
  void add(std::string_view word, std::string_view language);

 private:
  std::mutex mutex_;
  EnchantDictionaries dictionaries_;
};

}  // namespace quillory
