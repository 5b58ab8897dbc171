/*
 * Wraps Enchant's broker and its dictionaries. open() lists the installed dictionaries and walks
 * the candidate names from dictionary_names. For each installed name it reuses a cached
 * EnchantDict while its personal word-list files still match the stamp recorded at load; otherwise
 * it frees that dictionary and requests a fresh one under a fixed provider order.
 * EnchantDictionary only borrows a cached pointer, so it stays usable only until a later open()
 * drops and reloads that name or the owner is destroyed. Failures become CommandError with
 * Enchant's own text or a fixed fallback message.
 */
#include "spellcheck/enchant_dictionaries.h"

#include <enchant-provider.h>
#include <glib.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <memory>
#include <set>

#include "commands/reply.h"
#include "spellcheck/dictionary_names.h"

namespace quillory {

namespace {

// Enchant takes the byte length as ssize_t, so the call sites pass this instead of casting size()
// themselves.
ssize_t length(std::string_view word) { return static_cast<ssize_t>(word.size()); }

// Hunspell first: Debian's ordering prefers Aspell for English where it is
// installed, and answers would then differ from machine to machine.
constexpr const char* kProviderOrder = "hunspell,nuspell,aspell";

// Uses the dictionary's own error text when there is one; an absent or empty text falls back to
// the caller's message, so the thrown text is never blank.
[[noreturn]] void fail(EnchantDict* dict, const char* fallback) {
  const char* error = enchant_dict_get_error(dict);
  throw CommandError(error != nullptr && *error != '\0' ? error : fallback);
}

// The describe callback writes the dictionary's own language tag into the string. That tag can
// differ from the requested name, and it is what names the personal word list.
std::string language_of(EnchantDict* dict) {
  std::string tag;
  enchant_dict_describe(
      dict,
      [](const char* lang, const char*, const char*, const char*, void* out) {
        *static_cast<std::string*>(out) = lang;
      },
      &tag);
  return tag;
}

// Lets strings allocated by GLib, such as the user config folder, be released with g_free on every
// path, including when stat or string building throws.
struct GFree {
  void operator()(char* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

}  // namespace

// Enchant answers 0 for a known word, a positive value for a misspelling and a negative value on
// failure; a failure throws rather than being counted as either answer.
bool EnchantDictionary::misspelled(std::string_view word) const {
  int result = enchant_dict_check(dict_, word.data(), length(word));
  if (result < 0) fail(dict_, "The spell checker could not check a word.");
  return result > 0;
}

std::vector<std::string> EnchantDictionary::suggestions(std::string_view word,
                                                        std::size_t limit) const {
  // count stays 0 when Enchant offers no list, so the loop is skipped. The list is freed even when
  // it held more than limit entries.
  std::size_t count = 0;
  char** list = enchant_dict_suggest(dict_, word.data(), length(word), &count);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < count && out.size() < limit; ++i) out.emplace_back(list[i]);
  if (list != nullptr) enchant_dict_free_string_list(dict_, list);
  return out;
}

// enchant_dict_add reports nothing back, so success is judged by whether an error text is set
// afterwards.
void EnchantDictionary::add(std::string_view word) const {
  enchant_dict_add(dict_, word.data(), length(word));
  const char* error = enchant_dict_get_error(dict_);
  if (error != nullptr && *error != '\0') throw CommandError(error);
}

// An instance that never opened a dictionary has no broker and nothing to free. Dictionaries go
// back to the broker before the broker itself is freed.
EnchantDictionaries::~EnchantDictionaries() {
  if (broker_ == nullptr) return;
  for (auto& [name, loaded] : loaded_) enchant_broker_free_dict(broker_, loaded.dict);
  enchant_broker_free(broker_);
}

// A missing config folder or a missing file leaves the default stamp (size -1), so a word list
// created later compares unequal and forces a reload. Times are folded into nanoseconds, e.g. 10 s
// plus 5 ns gives 10000000005.
EnchantDictionaries::WordListStamp EnchantDictionaries::word_list_stamp(
    const std::string& language) {
  GCharPtr folder(enchant_get_user_config_dir());
  auto stamp = [&](const char* suffix) {
    FileStamp s;
    struct stat st {};
    std::string path = folder ? std::string(folder.get()) + "/" + language + suffix : "";
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) {
      s = {st.st_dev, st.st_ino, st.st_size,
           static_cast<long long>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    }
    return s;
  };
  return {stamp(".dic"), stamp(".exc")};
}

// Frees the Enchant dictionary, then removes its entry; any EnchantDictionary handed out earlier
// for this name must not be used afterwards.
void EnchantDictionaries::drop(std::map<std::string, Loaded, std::less<>>::iterator it) {
  enchant_broker_free_dict(broker_, it->second.dict);
  loaded_.erase(it);
}

EnchantDictionary EnchantDictionaries::open(std::string_view language) {
  // The broker is created on the first open and kept. If creation fails, the next call tries
  // again.
  if (broker_ == nullptr) broker_ = enchant_broker_init();
  if (broker_ == nullptr) throw CommandError("The spell checker could not be started.");
  // Only names of installed dictionaries reach Enchant, so the page's tag
  // never leads to a lookup of its own making, and what is kept stays
  // bounded by what is installed. Listed every time: a dictionary installed
  // while the program runs is found.
  std::set<std::string, std::less<>> installed;
  enchant_broker_list_dicts(
      broker_,
      [](const char* tag, const char*, const char*, const char*, void* out) {
        static_cast<std::set<std::string, std::less<>>*>(out)->insert(tag);
      },
      &installed);

  // Candidates are tried in order and the first installed one wins. For example, "de-AT" yields
  // "de_AT", "de", "en_US"; with only "de" installed, "de" is used.
  for (const std::string& name : dictionary_names(language)) {
    if (installed.count(name) == 0) continue;
    if (auto it = loaded_.find(name); it != loaded_.end()) {
      // The stamp is taken under the dictionary's own tag, the same name it was recorded under at
      // load.
      if (word_list_stamp(it->second.language) == it->second.stamp) {
        return EnchantDictionary(it->second.dict);
      }
      drop(it);  // changed since it was read, by this program or another
    }
    // Stamped before loading, so that a change made meanwhile shows next time.
    WordListStamp before = word_list_stamp(name);
    // The provider order is set for this name just before requesting it, so the choice applies to
    // that language.
    enchant_broker_set_ordering(broker_, name.c_str(), kProviderOrder);
    if (EnchantDict* dict = enchant_broker_request_dict(broker_, name.c_str())) {
      std::string own = language_of(dict);
      // When the dictionary's own tag equals the requested name, the stamp taken before loading is
      // kept. Otherwise the word list belongs to the own tag, so it is stamped under that tag
      // instead.
      WordListStamp stamp = own == name ? before : word_list_stamp(own);
      loaded_.emplace(name, Loaded{dict, own, stamp});
      return EnchantDictionary(dict);
    }
  }
  // Reached when no candidate is installed or every request failed. Enchant's last broker error,
  // if any, is preferred over the generic message.
  const char* error = enchant_broker_get_error(broker_);
  throw CommandError(error != nullptr && *error != '\0'
                         ? std::string(error)
                         : std::string("No spelling dictionary is installed for ") +
                               kFallbackDictionary + ".");
}

}  // namespace quillory
