/*
 * Tests SpellChecker and dictionary_names against installed Enchant dictionaries.
 * ENCHANT_CONFIG_DIR points at one temporary folder shared by the whole suite, so personal word
 * lists stay out of the user's own. The check test runs a table of cases: each has a list of
 * words, a language tag and a flag asking for suggestions, and the reply is compared entry by
 * entry. The add test checks three things: added words pass later checks, even when another
 * checker added them; non-words are refused; and the exact contents of the en_US personal list.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "spellcheck/dictionary_names.h"
#include "spellcheck/spell_checker.h"

using namespace quillory;

namespace {

namespace fs = std::filesystem;

// Enchant keeps personal word lists in its configuration folder: a
// temporary one, so that no test touches the real user's list.
class SpellingTest : public ::testing::Test {
 protected:
  // Runs once before any test of the suite, so the variable is already set when each fixture
  // builds its SpellChecker.
  static void SetUpTestSuite() {
    config_ =
        new fs::path(fs::temp_directory_path() / ("qy-enchant-" + std::to_string(::getpid())));
    fs::create_directories(*config_);
    ::setenv("ENCHANT_CONFIG_DIR", config_->c_str(), 1);
  }
  static void TearDownTestSuite() {
    fs::remove_all(*config_);
    delete config_;
  }
  // Returns the en_US personal word list as written so far. If the file does not exist yet, the
  // result is empty.
  static std::string word_list() {
    std::ifstream in(*config_ / "en_US.dic");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static fs::path* config_;
  SpellChecker spelling;
};

fs::path* SpellingTest::config_ = nullptr;

// One expected reply entry: the word as reported, whether it is misspelled, and an optional
// suggestion that must appear.
struct Expected {
  std::string word;
  bool misspelled;
  // Nothing: no suggestions at all; a word: among at most 8 suggestions.
  std::optional<std::string> suggests;
};

// One table row: the words sent, the language tag, whether suggestions are asked for, and the full
// expected reply.
struct CheckCase {
  const char* name;
  std::vector<std::string> words;
  std::string language;
  bool suggestions;
  std::vector<Expected> expected;
};

// Cycles through cycle until n words are built. For example, n = 4 over {alpha, beta, gamma} gives
// alpha, beta, gamma, alpha. cycle must not be empty.
std::vector<std::string> repeated(const std::vector<std::string>& cycle, std::size_t n) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < n; ++i) out.push_back(cycle[i % cycle.size()]);
  return out;
}

// Builds expected entries for words that are spelled right and get no suggestions.
std::vector<Expected> correct(const std::vector<std::string>& words) {
  std::vector<Expected> out;
  for (const auto& w : words) out.push_back({w, false, std::nullopt});
  return out;
}

TEST_F(SpellingTest, ChecksWordsInRequestOrderWithinTheLimits) {
  const std::vector<std::string> cycle{"alpha", "beta", "gamma"};
  const std::string long_word(600, 'a');
  // The reply has one entry per checked word, in request order. Words past the 2000th and the
  // 600-byte word are left out of the reply rather than marked. An invented tag or an unknown
  // region still checks English. A word is reported exactly as given, while its suggestion may use
  // the ASCII apostrophe.
  const std::vector<CheckCase> cases{
      {"empty list", {}, "en-US", true, {}},
      {"only the first 2000 words", repeated(cycle, 2500), "en-US", false,
       correct(repeated(cycle, 2000))},
      {"a 600-byte word is skipped",
       {"alpha", long_word, "beta"},
       "en-US",
       false,
       correct({"alpha", "beta"})},
      {"correct word asked for suggestions", {"hello"}, "en-US", true, correct({"hello"})},
      {"misspelled with suggestions", {"helo"}, "en-US", true, {{"helo", true, "hello"}}},
      {"misspelled without suggestions", {"helo"}, "en-US", false, {{"helo", true, std::nullopt}}},
      {"invented tag checks in en-US",
       {"hello", "helo"},
       "qq-ZZ",
       false,
       {{"hello", false, std::nullopt}, {"helo", true, std::nullopt}}},
      {"base language of an unknown region", {"hello"}, "en-ZZ", false, correct({"hello"})},
      {"typographic apostrophe, word kept as given",
       {"don\u2019t", "dont\u2019"},
       "en-US",
       true,
       {{"don\u2019t", false, std::nullopt}, {"dont\u2019", true, "don't"}}},
      {"empty and NUL-holding words",
       {"", std::string("he\0llo", 6)},
       "en-US",
       true,
       {{"", false, std::nullopt}, {std::string("he\0llo", 6), true, std::nullopt}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a fresh reply from the same checker, and SCOPED_TRACE names the case in any
    // failure.
    Json reply = spelling.check(c.words, c.language, c.suggestions);
    ASSERT_TRUE(reply.is_array());
    ASSERT_EQ(reply.size(), c.expected.size());
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const Json& entry = reply[i];
      const Expected& want = c.expected[i];
      EXPECT_EQ(entry["word"], want.word);
      EXPECT_EQ(entry["misspelled"], want.misspelled) << want.word;
      const Json& suggestions = entry["suggestions"];
      ASSERT_TRUE(suggestions.is_array());
      // If no suggestion is expected, the array must be empty, even for a correct word checked
      // with suggestions on.
      if (!want.suggests) {
        EXPECT_TRUE(suggestions.empty()) << suggestions.dump();
      } else {
        // At most kMaxSuggestions suggestions are allowed, and the named word must be among them.
        EXPECT_LE(suggestions.size(), kMaxSuggestions);
        EXPECT_NE(std::find(suggestions.begin(), suggestions.end(), Json(*want.suggests)),
                  suggestions.end())
            << suggestions.dump();
      }
    }
  }
}

// Each language tag maps to the dictionary names tried in order: language_Region, then the bare
// language, then en_US unless it is already listed. Case is normalized. Anything not shaped like a
// tag gives only en_US: an underscore, path characters, an empty or overlong subtag, a leading
// digit, or too long a tag.
TEST(DictionaryNamesTest, TakesOnlyTagShapedLanguagesThenFallsBack) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
      {"en-US", {"en_US", "en"}},
      {"de-CH", {"de_CH", "de", "en_US"}},
      {"zh-hant-tw", {"zh_Hant_TW", "zh", "en_US"}},
      {"EN-us", {"en_US", "en"}},
      {"en", {"en", "en_US"}},
      {"", {"en_US"}},
      {"en_US", {"en_US"}},
      {"../../etc/x", {"en_US"}},
      {"en-", {"en_US"}},
      {"en--US", {"en_US"}},
      {"1a-US", {"en_US"}},
      {"de-CH-abcdefghi", {"en_US"}},
      {"de-aaaaaaaa-aaaaaaaa-aaaaaaaa-aaaaaaaa", {"en_US"}},
  };
  for (const auto& [tag, names] : cases) EXPECT_EQ(dictionary_names(tag), names) << tag;
}

TEST_F(SpellingTest, AddedWordsAreAcceptedByLaterChecks) {
  auto misspelled = [](SpellChecker& checker, const std::string& word) {
    // at(0) throws if the reply is empty, so the helper needs exactly the one-word reply.
    return checker.check({word}, "en-US", false).at(0)["misspelled"].get<bool>();
  };
  ASSERT_TRUE(misspelled(spelling, "Quillorian"));
  spelling.add("Quillorian", "en-US");
  EXPECT_FALSE(misspelled(spelling, "Quillorian"));

  // Added with a typographic apostrophe, known in either form.
  ASSERT_TRUE(misspelled(spelling, "Zorp's"));
  // A word added with a typographic apostrophe is then known in both forms. The list file stores
  // it with the ASCII apostrophe, as the final check shows.
  spelling.add("Zorp\u2019s", "en-US");
  EXPECT_FALSE(misspelled(spelling, "Zorp's"));
  EXPECT_FALSE(misspelled(spelling, "Zorp\u2019s"));

  // A word another program adds to the list reaches an already loaded
  // dictionary, as it would reach a fresh one.
  SpellChecker elsewhere;
  ASSERT_TRUE(misspelled(spelling, "Blorptastic"));
  // elsewhere is a second checker writing to the same personal list. spelling sees the word
  // without being rebuilt.
  elsewhere.add("Blorptastic", "en-US");
  EXPECT_FALSE(misspelled(spelling, "Blorptastic"));

  // One word per call: no white space of any kind, no text longer than a
  // checked word, nothing that is not text.
  const std::vector<std::string> refused = {"",
                                            "Glorb\nFlimp",
                                            "Glorb\tFlimp",
                                            "Glorb Flimp",
                                            "Glorb\rFlimp",
                                            "Glorb\vFlimp",
                                            "Glorb\u00A0Flimp",
                                            "Glorb\u2028Flimp",
                                            "Glorb\u2029Flimp",
                                            "Glorb\u3000Flimp",
                                            "Glorb\u0085Flimp",
                                            "Glorb\u200BFlimp",
                                            std::string("Glorb\0Flimp", 11),
                                            "Glorb\xFF"
                                            "Flimp",
                                            std::string(kMaxWordBytes + 1, 'a'),
                                            std::string(100 * 1024, 'a')};
  // Each refused word must throw CommandError with this exact text and must not reach the list
  // file.
  for (const std::string& word : refused) {
    SCOPED_TRACE(word.substr(0, 40));
    try {
      spelling.add(word, "en-US");
      ADD_FAILURE() << "accepted";
    } catch (const CommandError& e) {
      EXPECT_EQ(e.text(), "Only a single word can be added to the dictionary.");
    }
  }
  // Exactly kMaxWordBytes bytes is accepted, so the limit includes its own value.
  spelling.add(std::string(kMaxWordBytes, 'z'), "en-US");
  // The refused "Glorb Flimp" forms must not have made Flimp a word.
  EXPECT_TRUE(misspelled(spelling, "Flimp"));
  // The list holds one accepted word per line, in the order added, with the apostrophe in ASCII
  // form.
  EXPECT_EQ(word_list(),
            "Quillorian\nZorp's\nBlorptastic\n" + std::string(kMaxWordBytes, 'z') + "\n");
}

}  // namespace
