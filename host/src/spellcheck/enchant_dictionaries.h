#pragma once

#include <enchant.h>
#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {

// One loaded Enchant dictionary. Failures throw CommandError with Enchant's
// text.
class EnchantDictionary {
 public:
  explicit EnchantDictionary(EnchantDict* dict) : dict_(dict) {}

  // The word must be non-empty UTF-8 without NUL.
  bool misspelled(std::string_view word) const;
  std::vector<std::string> suggestions(std::string_view word, std::size_t limit) const;
  // Records the word in the personal word list of the dictionary's language.
  void add(std::string_view word) const;

 private:
  EnchantDict* dict_;
};

// Enchant's dictionaries, each loaded on first use and kept: loading a
// Hunspell dictionary costs several times more than checking a full batch.
// A kept dictionary must answer as a fresh one would, so it is loaded again
// whenever its personal word list changed on disk (Enchant itself notices a
// change only to the second). Not thread-safe.
class EnchantDictionaries {
 public:
  EnchantDictionaries() = default;
  ~EnchantDictionaries();
  EnchantDictionaries(const EnchantDictionaries&) = delete;
  EnchantDictionaries& operator=(const EnchantDictionaries&) = delete;

  // The first dictionary of dictionary_names(language) that is installed.
  EnchantDictionary open(std::string_view language);

 private:
  // Identity, size and change time of the personal word list and its
  // exclusions; equal stamps mean unchanged files.
  struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    long long changed_ns = 0;
    bool operator==(const FileStamp&) const = default;
  };
  using WordListStamp = std::pair<FileStamp, FileStamp>;
  struct Loaded {
    EnchantDict* dict;
    std::string language;  // the dictionary's own tag, naming its word list
    WordListStamp stamp;
  };

  static WordListStamp word_list_stamp(const std::string& language);
  void drop(std::map<std::string, Loaded, std::less<>>::iterator it);

  EnchantBroker* broker_ = nullptr;
  std::map<std::string, Loaded, std::less<>> loaded_;
};

}  // namespace quillory
