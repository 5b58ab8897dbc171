#include "spellcheck/spell_checker.h"

#include <glib.h>

#include <algorithm>

namespace quillory {

namespace {

constexpr std::string_view kRightSingleQuote = "\u2019";

// Text typed with a typographic apostrophe must meet the dictionaries' ASCII
// one; the reply still names the word as the page sent it.
std::string as_dictionary_word(std::string_view word) {
  std::string out;
  out.reserve(word.size());
  for (std::size_t i = 0; i < word.size();) {
    if (word.substr(i, kRightSingleQuote.size()) == kRightSingleQuote) {
      out += '\'';
      i += kRightSingleQuote.size();
    } else {
      out += word[i++];
    }
  }
  return out;
}

// One word for the personal list: text without white space of any kind
// (spaces, line and paragraph separators, no-break spaces) or control
// characters, and no longer than a word the checker would look at.
bool is_single_word(std::string_view word) {
  if (word.empty() || word.size() > kMaxWordBytes) return false;
  if (!g_utf8_validate(word.data(), static_cast<gssize>(word.size()), nullptr)) return false;
  for (const char* p = word.data(); p < word.data() + word.size(); p = g_utf8_next_char(p)) {
    gunichar c = g_utf8_get_char(p);
    if (c == 0 || g_unichar_isspace(c) || g_unichar_iscntrl(c) || c == 0x200B || c == 0xFEFF) {
      return false;
    }
  }
  return true;
}

}  // namespace

Json SpellChecker::check(const std::vector<std::string>& words, std::string_view language,
                         bool suggestions) {
  std::lock_guard lock(mutex_);
  EnchantDictionary dictionary = dictionaries_.open(language);
  Json entries = Json::array();
  std::size_t count = std::min(words.size(), kMaxWordsChecked);
  for (std::size_t i = 0; i < count; ++i) {
    const std::string& word = words[i];
    if (word.size() > kMaxWordBytes) continue;
    std::string lookup = as_dictionary_word(word);
    // Enchant refuses empty text and text holding NUL: the first is no
    // misspelling, the second can be no word.
    bool has_nul = lookup.find('\0') != std::string::npos;
    bool misspelled = has_nul || (!lookup.empty() && dictionary.misspelled(lookup));
    Json list = Json::array();
    if (misspelled && suggestions && !has_nul) {
      for (auto& s : dictionary.suggestions(lookup, kMaxSuggestions)) list.push_back(std::move(s));
    }
    entries.push_back(Json{{"word", word}, {"misspelled", misspelled}, {"suggestions", list}});
  }
  return entries;
}

void SpellChecker::add(std::string_view word, std::string_view language) {
  // The personal word list holds one word per line: a line break would
  // smuggle further words into it.
  if (!is_single_word(word)) {
    throw CommandError("Only a single word can be added to the dictionary.");
  }
  std::lock_guard lock(mutex_);
  dictionaries_.open(language).add(as_dictionary_word(word));
}

}  // namespace quillory
