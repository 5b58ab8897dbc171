// Times spell_check in this process on the words of the file named on the
// command line, one per line: the first call (which loads the dictionary)
// and then the median of further calls, as the running program makes them.
// Prints "<first µs> <later µs> <misspelled count>".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "spellcheck/spell_checker.h"

namespace {

constexpr int kLaterCalls = 9;

long long time_us(quillory::SpellChecker& checker, const std::vector<std::string>& words,
                  quillory::Json& reply) {
  auto start = std::chrono::steady_clock::now();
  reply = checker.check(words, "en-US", false);
  auto took = std::chrono::steady_clock::now() - start;
  return std::chrono::duration_cast<std::chrono::microseconds>(took).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: spell_bench <words file>\n");
    return 2;
  }
  std::ifstream in(argv[1]);
  std::vector<std::string> words;
  for (std::string line; std::getline(in, line);) words.push_back(line);

  quillory::SpellChecker checker;
  quillory::Json reply;
  long long first = time_us(checker, words, reply);
  std::vector<long long> later;
  for (int i = 0; i < kLaterCalls; ++i) later.push_back(time_us(checker, words, reply));
  std::nth_element(later.begin(), later.begin() + kLaterCalls / 2, later.end());
  int misspelled = 0;
  for (const auto& entry : reply) misspelled += entry["misspelled"].get<bool>() ? 1 : 0;
  std::printf("%lld %lld %d\n", first, later[kLaterCalls / 2], misspelled);
  return 0;
}
