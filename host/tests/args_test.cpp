/*
 * Tests Args, which reads named fields from a command's JSON arguments. One test reads every
 * supported kind from a single object. The other checks that each absent key, wrong type or
 * out-of-range value throws CommandError, whose text starts with a fixed prefix naming the command
 * and the key.
 */
#include "commands/args.h"

#include <gtest/gtest.h>

using quillory::Args;
using quillory::CommandError;
using quillory::Json;

namespace {

// Returns the CommandError text, or a marker when nothing throws. The marker matches no expected
// prefix, so a call that wrongly succeeds fails with the marker shown.
std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const CommandError& e) {
    return e.text();
  }
  return "<no error>";
}

// "limit" is read both as a number and as a count. The unused key "extra" does not stop
// construction, and an absent optional string reads as nullopt.
TEST(ArgsTest, DecodesEachKind) {
  Json obj = Json::parse(R"({"path":"/a","n":1.5,"limit":3,"flag":true,
    "words":["a","b"],"data":[0,7,255],"extra":1})");
  Args a("cmd", obj);
  EXPECT_EQ(a.string("path"), "/a");
  EXPECT_DOUBLE_EQ(a.number("n"), 1.5);
  EXPECT_DOUBLE_EQ(a.number("limit"), 3.0);
  EXPECT_EQ(a.count("limit"), 3u);
  EXPECT_TRUE(a.boolean("flag"));
  EXPECT_EQ(a.string_list("words"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(a.byte_list("data"), (quillory::Bytes{0, 7, 255}));
  EXPECT_EQ(a.optional_string("absent"), std::nullopt);
}

// Some cases fix only the prefix, leaving the detail after it open. rfind(prefix, 0) == 0 is a
// starts-with check.
TEST(ArgsTest, RejectsWithExactTexts) {
  Json obj = Json::parse(R"({"data":"abc","limit":-1,"words":["a",2],"bytes":[1,256],
    "flag":"yes","n":"1","nul":null})");
  Args a("write_binary", obj);
  struct Case {
    std::function<void()> call;
    std::string expected_prefix;
  };
  const std::vector<Case> cases = {
      {[&] { a.string("path"); }, "command write_binary missing required key path"},
      {[&] { a.string("nul"); }, "invalid args `nul` for command `write_binary`: invalid type: null, expected a string"},
      {[&] { a.byte_list("data"); }, "invalid args `data` for command `write_binary`: invalid type: string \"abc\", expected a sequence"},
      {[&] { a.count("limit"); }, "invalid args `limit` for command `write_binary`: "},
      {[&] { a.string_list("words"); }, "invalid args `words` for command `write_binary`: "},
      {[&] { a.byte_list("bytes"); }, "invalid args `bytes` for command `write_binary`: invalid value: integer `256`, expected u8"},
      {[&] { a.boolean("flag"); }, "invalid args `flag` for command `write_binary`: "},
      {[&] { a.number("n"); }, "invalid args `n` for command `write_binary`: "},
  };
  for (const auto& c : cases) {
    std::string text = error_of(c.call);
    EXPECT_EQ(text.rfind(c.expected_prefix, 0), 0u) << text;
  }
}

}  // namespace
