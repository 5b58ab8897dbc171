#include "commands/command_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

using namespace quillory;

namespace {

// Stands in for the window system, which these tests do not exercise.
class RecordingPlatform final : public Platform, public EventSink {
 public:
  std::vector<std::string> calls;
  std::vector<std::tuple<std::string, std::string, Json>> delivered;

  void window_ready(const std::string& w) override { calls.push_back("ready " + w); }
  void minimize(const std::string& w) override { calls.push_back("minimize " + w); }
  void toggle_maximize(const std::string&) override {}
  bool is_maximized(const std::string&) override { return false; }
  void request_close(const std::string&) override {}
  void destroy(const std::string&) override {}
  void start_drag(const std::string&) override {}
  Json inner_size(const std::string&) override { return Json{{"width", 1}, {"height", 2}}; }
  std::string theme(const std::string&) override { return "dark"; }
  void set_zoom(const std::string& w, double f) override {
    calls.push_back("zoom " + w + " " + std::to_string(f));
  }
  void focus_main_window() override { calls.push_back("focus main"); }
  void message(const std::string&, const MessageRequest& r, Answer done) override {
    calls.push_back("message " + r.title + " " + std::to_string(r.buttons.size()));
    done(Reply::value("Ok"));
  }
  void confirm(const std::string&, const ConfirmRequest& r, Answer done) override {
    calls.push_back("confirm " + r.ok_label + "/" + r.cancel_label);
    done(Reply::value(true));
  }
  void open_dialog(const std::string&, const OpenRequest& r, Answer done) override {
    calls.push_back("open " + std::to_string(r.filters.size()) + " " + r.filters.at(0).name);
    done(Reply::value(nullptr));
  }
  void save_dialog(const std::string&, const SaveRequest&, Answer done) override {
    done(Reply::value(nullptr));
  }
  void open_path(const std::string&) override {}
  void open_url(const std::string&) override {}
  void reveal_path(const std::string&) override {}
  void print_to_pdf(const std::string&, const PdfPrint&, Answer done) override {
    done(Reply::error("no webview"));
  }
  void deliver(const std::string& w, const std::string& e, const Json& p) override {
    delivered.emplace_back(w, e, p);
  }
};

class CommandTableTest : public ::testing::Test {
 protected:
  CommandTableTest()
      : config(std::filesystem::temp_directory_path() / ("qy-cmd-" + std::to_string(::getpid()))),
        events(platform),
        host{Folders{config.string(), config.string(), config.string()}, {}, platform, events},
        dispatcher(exec, exec, exec) {
    register_host_commands(dispatcher, host);
    events.window_opened("main");
    events.window_opened("win-0");
  }
  ~CommandTableTest() override { std::filesystem::remove_all(config); }

  Reply call(const std::string& name, const Json& args = Json::object(), const std::string& window = "main") {
    std::optional<Reply> out;
    dispatcher.dispatch(name, Request{args.dump()}, Call{window}, [&](Reply r) { out.emplace(std::move(r)); });
    return std::move(*out);
  }

  std::filesystem::path config;
  RecordingPlatform platform;
  EventHub events;
  Host host;
  InlineExecutor exec;
  Dispatcher dispatcher;
};

TEST_F(CommandTableTest, LaunchPathIsHandedOutOnce) {
  host.states.launch_path.with([](auto& v) { v = "/notes/a.md"; });
  EXPECT_EQ(call("take_launch_path").json(), Json("/notes/a.md"));
  EXPECT_EQ(call("take_launch_path").json(), Json(nullptr));
}

TEST_F(CommandTableTest, EnergySaverAnswersABooleanEvenWithoutASystemBus) {
  Reply r = call("energy_saver");
  ASSERT_FALSE(r.is_error());
  EXPECT_TRUE(r.json().is_boolean());
}

TEST_F(CommandTableTest, WindowServicesActOnTheCallingWindow) {
  call("window_ready", Json::object(), "win-0");
  call("webview_set_zoom", {{"factor", 1}}, "win-0");
  EXPECT_TRUE(call("webview_set_zoom", {{"factor", 0}}).is_error());
  EXPECT_EQ(call("window_theme").json(), Json("dark"));
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"ready win-0", "zoom win-0 1.000000"}));
  Reply dir = call("app_config_dir");
  EXPECT_EQ(dir.json(), Json(config.string()));
  EXPECT_TRUE(std::filesystem::is_directory(config));
}

TEST_F(CommandTableTest, DialogsDecodeTheirRequests) {
  EXPECT_EQ(call("dialog_message", {{"title", "Could not save"}, {"message", "m"}, {"kind", "error"}}).json(),
            Json("Ok"));
  EXPECT_EQ(call("dialog_confirm", {{"title", "t"}, {"message", "m"}}).json(), Json(true));
  Json filters = Json::array({{{"name", "Markdown"}, {"extensions", {"md", "markdown"}}}});
  EXPECT_EQ(call("dialog_open", {{"multiple", true}, {"filters", filters}}).json(), Json(nullptr));
  EXPECT_TRUE(call("dialog_open", {{"filters", "md"}}).is_error());
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"message Could not save 0", "confirm Ok/Cancel",
                                                      "open 1 Markdown"}));
}

TEST_F(CommandTableTest, EventsReachListeningWindowsAndWaitForTheOthers) {
  call("event_listen", {{"event", "quillory:open-file"}}, "main");
  call("event_emit", {{"event", "quillory:open-file"}, {"payload", "/a.md"}});
  ASSERT_EQ(platform.delivered.size(), 1u);
  EXPECT_EQ(std::get<0>(platform.delivered[0]), "main");
  call("event_emit", {{"event", "custom"}, {"payload", 1}, {"target", "win-0"}});
  call("event_listen", {{"event", "custom"}}, "win-0");
  // Only events sent as kept wait for a listener.
  EXPECT_EQ(platform.delivered.size(), 1u);

  // A page that loads anew listens to nothing until it registers again.
  call("page_loaded", Json::object(), "main");
  call("event_emit", {{"event", "quillory:open-file"}, {"payload", "/b.md"}});
  EXPECT_EQ(platform.delivered.size(), 1u);
}

TEST_F(CommandTableTest, SecondLaunchFocusesAndBroadcastsTheResolvedPath) {
  auto dir = config / "cwd";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "n.md") << "x";
  call("event_listen", {{"event", "quillory:open-file"}}, "main");

  handle_second_launch(host, Handover{dir.string(), {"quillory", "-x", "n.md"}});
  handle_second_launch(host, Handover{dir.string(), {"quillory"}});
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"focus main", "focus main"}));
  ASSERT_EQ(platform.delivered.size(), 1u);
  EXPECT_EQ(std::get<2>(platform.delivered[0]), Json((dir / "n.md").string()));

  // The window that did not listen yet gets the path once it subscribes.
  call("event_listen", {{"event", "quillory:open-file"}}, "win-0");
  ASSERT_EQ(platform.delivered.size(), 2u);
  EXPECT_EQ(std::get<0>(platform.delivered[1]), "win-0");
}

TEST_F(CommandTableTest, SpellingAndPrintingDecodeTheirArguments) {
  // Enchant makes its personal word lists on first use: not in the user's folder.
  ::setenv("ENCHANT_CONFIG_DIR", config.c_str(), 1);
  EXPECT_EQ(call("spell_check", {{"words", Json::array()}, {"language", "en-US"}, {"suggestions", false}})
                .json(),
            Json::array());
  EXPECT_EQ(call("spell_check", {{"words", Json::array()}, {"language", "en-US"}}).error_text(),
            "command spell_check missing required key suggestions");
  EXPECT_EQ(call("print_pdf", {{"path", "out.pdf"}, {"width", 8.27}, {"height", 11.69}}).error_text(),
            "Refusing unsafe path: out.pdf");
  std::filesystem::create_directories(config);
  EXPECT_EQ(call("print_pdf", {{"path", (config / "out.pdf").string()}, {"width", 8.27}, {"height", 11.69}})
                .error_text(),
            "PDF export failed: no webview");
}

unsigned mode_of(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(CommandTableTest, TheConfigurationFolderAndWhatIsWrittenThereAreTheOwnersAlone) {
  EXPECT_EQ(mode_of(config), 0700u);
  ::chmod(config.c_str(), 0755);
  call("app_config_dir");
  EXPECT_EQ(mode_of(config), 0700u) << "an existing folder is tightened";

  auto session = config / "session.json";
  std::ofstream(session) << "old";
  ::chmod(session.c_str(), 0644);
  auto outside = config.parent_path() / ("qy-cmd-note-" + std::to_string(::getpid()) + ".md");
  std::ofstream(outside) << "old";
  ::chmod(outside.c_str(), 0644);
  for (const auto& path : {session, config / "session-texts" / "t1.json", outside}) {
    ASSERT_FALSE(call("write_text", {{"path", path.string()}, {"content", "new"}}).is_error()) << path;
  }
  EXPECT_EQ(mode_of(session), 0600u);
  EXPECT_EQ(mode_of(config / "session-texts" / "t1.json"), 0600u);
  EXPECT_EQ(mode_of(outside), 0644u) << "a document keeps its own bits";
  std::filesystem::remove(outside);
}

TEST_F(CommandTableTest, DamagedSessionEntriesAreKeptAsideUnderNamesThatNeverCollide) {
  auto session = config / "session.json";
  auto aside = [&](const std::filesystem::path& path, bool copy) {
    Reply r = call("set_aside", {{"path", path.string()}, {"copy", copy}});
    return r.is_error() ? "error: " + r.error_text() : r.json().get<std::string>();
  };
  std::ofstream(session) << "first";
  std::string copied = aside(session, true);
  std::string first = aside(session, false);
  std::ofstream(session) << "second";
  std::string second = aside(session, false);
  // A folder in the file's place moves aside too.
  std::filesystem::create_directory(session);
  std::string folder = aside(session, false);

  std::set<std::string> names{copied, first, second, folder};
  EXPECT_EQ(names.size(), 4u);
  for (const auto& name : names) {
    EXPECT_EQ(std::filesystem::path(name).parent_path(), config) << name;
    EXPECT_TRUE(std::regex_match(std::filesystem::path(name).filename().string(),
                                 std::regex(R"(session\.unreadable-\d{8}-\d{6}-\d+\.json)")))
        << name;
  }
  EXPECT_EQ(contents(copied), "first");
  EXPECT_EQ(contents(first), "first");
  EXPECT_EQ(contents(second), "second");
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_FALSE(std::filesystem::exists(session));

  auto texts = config / "session-texts";
  std::filesystem::create_directories(texts);
  std::ofstream(texts / "t1.json") << "{}";
  EXPECT_FALSE(call("remove_session_text", {{"path", (texts / "t1.json").string()}}).is_error());
  EXPECT_FALSE(std::filesystem::exists(texts / "t1.json"));
  EXPECT_FALSE(call("remove_session_text", {{"path", (texts / "t1.json").string()}}).is_error())
      << "an absent file is fine";
  for (const auto& refused : {config / "session.json", texts / "t1.txt", config.parent_path() / "session-texts" / "a.json"}) {
    EXPECT_TRUE(call("remove_session_text", {{"path", refused.string()}}).is_error()) << refused;
  }
  EXPECT_TRUE(call("set_aside", {{"path", "/etc/hostname"}, {"copy", true}}).is_error());
}

}  // namespace
