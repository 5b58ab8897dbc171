/*
 * Tests the command dispatcher through a fixture that registers three synchronous commands on
 * named lanes and one asynchronous command. Each request carries a JSON body and a caller window,
 * and the fixture collects the reply from the completion callback. The tests cover value, bytes
 * and async replies, check that each kind of bad request yields one error with a fixed opening
 * text, check that serving goes on afterwards, and check that a one-thread pool runs tasks in
 * posting order.
 */
#include "commands/dispatcher.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

// Runs a request through the dispatcher with every lane inline.
class DispatcherTest : public ::testing::Test {
 protected:
  // The same inline executor fills all three executor slots, so every lane runs its handler on the
  // calling thread. echo returns only path and the caller's window, and crash throws so the
  // failure reply can be tested.
  DispatcherTest() : dispatcher(inline_exec, inline_exec, inline_exec) {
    dispatcher.add("echo", Lane::File, [](const Args& a, const Call& c) {
      return Reply::value(Json{{"path", a.string("path")}, {"window", c.window}});
    });
    dispatcher.add("bytes", Lane::Pool, [](const Args&, const Call&) { return Reply::bytes({}); });
    dispatcher.add("crash", Lane::Pool, [](const Args&, const Call&) -> Reply {
      throw std::runtime_error("disk on fire");
    });
    dispatcher.add_async("later", [](const Args& a, const Call&, Done done) {
      done(Reply::value(a.boolean("ok")));
    });
  }

  Reply call(const std::string& name, const std::string& body) {
    std::optional<Reply> out;
    // With inline lanes the callback is expected to run before dispatch returns, so the check
    // below catches a dispatcher that never answered.
    dispatcher.dispatch(name, Request{body}, Call{"main"}, [&](Reply r) { out.emplace(std::move(r)); });
    EXPECT_TRUE(out.has_value());
    return std::move(*out);
  }

  InlineExecutor inline_exec;
  Dispatcher dispatcher;
};

TEST_F(DispatcherTest, RepliesValueBytesAndAsyncAnswers) {
  // The extra unknown key is ignored, so the reply holds only path and the window main taken from
  // the Call.
  Reply echo = call("echo", R"({"path":"/x","unknown":1})");
  ASSERT_FALSE(echo.is_error());
  EXPECT_EQ(echo.json(), (Json{{"path", "/x"}, {"window", "main"}}));

  Reply empty = call("bytes", "");
  ASSERT_TRUE(empty.is_bytes());
  EXPECT_TRUE(empty.raw().empty());

  EXPECT_EQ(call("later", R"({"ok":true})").json(), Json(true));
}

TEST_F(DispatcherTest, BadRequestsGetOneClearError) {
  struct Case {
    const char* name;
    const char* command;
    std::string body;
    std::string expected_prefix;
  };
  const std::vector<Case> cases = {
      {"unknown command", "nope", "{}", "unknown command nope"},
      {"missing key", "echo", "{}", "command echo missing required key path"},
      {"wrong type", "echo", R"({"path":5})", "invalid args `path` for command `echo`: invalid type: integer `5`, expected a string"},
      {"malformed JSON", "echo", "{path:", "invalid JSON body for command `echo`: parse error"},
      {"body cut short", "echo", R"({"path":"/x)", "invalid JSON body for command `echo`: "},
      {"not an object", "echo", "[1,2]", "invalid args for command `echo`: expected a JSON object"},
      {"invalid UTF-8 in a string", "echo", "{\"path\":\"\xff\"}", "invalid JSON body for command `echo`: "},
      {"async command with a bad argument", "later", R"({"ok":"yes"})", "invalid args `ok` for command `later`: "},
      {"worker failure", "crash", "{}", "command crash failed: disk on fire"},
  };
  for (const auto& c : cases) {
    Reply r = call(c.command, c.body);
    ASSERT_TRUE(r.is_error()) << c.name;
    // rfind from position 0 can only match at the start, so a result of 0 is a prefix test; any
    // longer text that begins with the prefix passes.
    EXPECT_EQ(r.error_text().rfind(c.expected_prefix, 0), 0u) << c.name << ": " << r.error_text();
  }
  // Still serving after all of them.
  EXPECT_FALSE(call("echo", R"({"path":"/y"})").is_error());
}

TEST(ThreadPoolTest, OneThreadKeepsOrder) {
  std::vector<int> seen;
  {
    // The pool is destroyed at the closing brace, and the size check expects all 100 tasks to have
    // run by then, in order 0 to 99.
    ThreadPool worker(1);
    for (int i = 0; i < 100; ++i) worker.post([&seen, i] { seen.push_back(i); });
  }
  ASSERT_EQ(seen.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(seen[i], i);
}

}  // namespace
