/*
 * Tests the event hub with a sink that records each delivery as one line holding the window, the
 * event name and the payload JSON. emit takes an event, a payload, an optional target window and a
 * keep flag. Kept events queue per window until that window listens, and unkept ones with no
 * listener are lost. A page change clears a window's listeners, and a closed window gets nothing
 * more.
 */
#include "app/event_hub.h"

#include <gtest/gtest.h>

using namespace quillory;

namespace {

struct Log final : EventSink {
  std::vector<std::string> lines;
  void deliver(const std::string& w, const std::string& e, const Json& p) override {
    lines.push_back(w + " " + e + " " + p.dump());
  }
};

TEST(EventHubTest, KeptEventsWaitInOrderUntilTheWindowListens) {
  Log log;
  EventHub hub(log);
  hub.window_opened("main");
  // The fourth argument keeps the event; resized is sent without it, so nothing holds it for
  // later.
  hub.emit("quillory:open-file", "/a", std::nullopt, true);
  hub.emit("quillory:resized", 1, std::nullopt, false);
  hub.emit("quillory:open-file", "/b", std::nullopt, true);
  EXPECT_TRUE(log.lines.empty());
  hub.listen("main", "quillory:resized");
  EXPECT_TRUE(log.lines.empty());  // not kept: gone
  // Listening releases both queued open-file events at once, in emit order: /a, then /b.
  hub.listen("main", "quillory:open-file");
  EXPECT_EQ(log.lines, (std::vector<std::string>{"main quillory:open-file \"/a\"",
                                                 "main quillory:open-file \"/b\""}));
}

TEST(EventHubTest, APageLoadDropsItsWindowsRegistrationsAndKeptEventsWaitForTheNewPage) {
  Log log;
  EventHub hub(log);
  for (const char* w : {"main", "win-0"}) {
    hub.window_opened(w);
    hub.listen(w, "quillory:open-file");
    hub.listen(w, "quillory:resized");
  }
  // After the page change, main has no listeners. The kept open-file therefore waits for main,
  // while win-0, still listening, gets it at once. The resized event aimed at main is not kept and
  // is lost, so listening to it later adds no line.
  hub.page_changed("main");
  EXPECT_FALSE(hub.listens("main", "quillory:open-file"));
  hub.emit("quillory:open-file", "/a", std::nullopt, true);
  hub.emit("quillory:resized", 1, std::string("main"));
  // The other window's page did not change and still hears at once.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"win-0 quillory:open-file \"/a\""}));
  hub.listen("main", "quillory:resized");
  hub.listen("main", "quillory:open-file");
  EXPECT_EQ(log.lines, (std::vector<std::string>{"win-0 quillory:open-file \"/a\"",
                                                 "main quillory:open-file \"/a\""}));
}

TEST(EventHubTest, TargetsOneWindowOrAllAndForgetsClosedOnes) {
  Log log;
  EventHub hub(log);
  for (const char* w : {"main", "win-0"}) {
    hub.window_opened(w);
    hub.listen(w, "e");
  }
  hub.emit("e", 1, std::string("win-0"));
  hub.emit("e", 2);
  hub.window_closed("win-0");
  hub.emit("e", 3);
  hub.emit("e", 4, std::string("win-0"));
  // 1 goes only to win-0, and 2 goes to both windows in opening order. 3 goes only to main after
  // win-0 closed, and 4 reaches nobody because its target is gone.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"win-0 e 1", "main e 2", "win-0 e 2", "main e 3"}));
}

}  // namespace
