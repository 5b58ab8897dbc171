/*
 * Exercises the host command table end to end. Each Rig registers the host commands on a
 * dispatcher with an inline executor, gives the host a throwaway configuration folder, and
 * replaces the window system with RecordingPlatform, which logs platform requests as text and
 * stores delivered events. Tests call commands by name as a chosen window, then compare replies,
 * the logged calls, delivered events and files on disk. Areas covered include launch paths, window
 * services, dialogs, events, second launches, tab dragging and ghosts, spelling and printing
 * arguments, file permissions, session files and kept PDF copies.
 */
#include "commands/command_table.h"

#include <cmath>

#include "app/tab_transfer.h"
#include "files/kept_sources.h"
#include "temp_dir.h"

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
  // Order-preserving log of the platform requests that tests assert on, one string per request.
  std::vector<std::string> calls;
  // Each delivered event as (window, event name, payload), in delivery order.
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
  // std::to_string prints six decimals, which is why expectations read "zoom win-0 1.000000".
  void set_zoom(const std::string& w, double f) override {
    calls.push_back("zoom " + w + " " + std::to_string(f));
  }
  void focus_main_window() override { calls.push_back("focus main"); }
  // Dialogs answer at once with fixed values: message gives "Ok", confirm gives true, open and
  // save give null. This keeps replies predictable.
  void message(const std::string&, const MessageRequest& r, Answer done) override {
    calls.push_back("message " + r.title + " " + std::to_string(r.buttons.size()));
    done(Reply::value("Ok"));
  }
  void confirm(const std::string&, const ConfirmRequest& r, Answer done) override {
    calls.push_back("confirm " + r.ok_label + "/" + r.cancel_label);
    done(Reply::value(true));
  }
  void open_dialog(const std::string&, const OpenRequest& r, Answer done) override {
    // Logs the filter count and the first filter's name; at(0) requires at least one filter to be
    // sent.
    calls.push_back("open " + std::to_string(r.filters.size()) + " " + r.filters.at(0).name);
    done(Reply::value(nullptr));
  }
  void save_dialog(const std::string&, const SaveRequest&, Answer done) override {
    done(Reply::value(nullptr));
  }
  void open_path(const std::string&) override {}
  void open_url(const std::string&) override {}
  void reveal_path(const std::string&) override {}
  // PDF printing always fails with "no webview"; the printing test expects this wrapped as "PDF
  // export failed: no webview".
  void print_to_pdf(const std::string&, const PdfPrint&, Answer done) override {
    done(Reply::error("no webview"));
  }
  void deliver(const std::string& w, const std::string& e, const Json& p) override {
    delivered.emplace_back(w, e, p);
  }

  // Windows and the ghost, as scripted by a test.
  std::optional<ScreenPoint> pointer_at;
  std::vector<DropSite> sites;
  bool window_fails = false;
  // When window_fails is set, window creation throws. Otherwise the label and the position,
  // truncated to integers, are logged, e.g. "open win-0 at 380,20".
  void open_document_window(const std::string& label, std::optional<ScreenPoint> at) override {
    if (window_fails) throw CommandError("cannot open a window");
    calls.push_back("open " + label +
                    (at ? " at " + std::to_string(int(at->x)) + "," + std::to_string(int(at->y)) : ""));
  }
  void present(const std::string& w) override { calls.push_back("present " + w); }
  std::optional<ScreenPoint> pointer() override { return pointer_at; }
  std::vector<DropSite> drop_sites() override { return sites; }
  // Keeps the shared running flag so a test can see whether the host told this ghost to stop.
  void show_ghost(const GhostSpec& g, std::shared_ptr<std::atomic<bool>> running) override {
    calls.push_back("ghost " + g.query + " " + std::to_string(g.width) + "x" + std::to_string(g.height));
    ghost_running = running;
  }
  void close_ghost() override { calls.push_back("close ghost"); }
  std::shared_ptr<std::atomic<bool>> ghost_running;
};

// A host with its command table; each gets a configuration folder of its own.
struct Rig {
  // The folder name combines the process id and a per-process counter, so rigs never share a
  // folder. Members initialize in declaration order, so platform exists before events and host use
  // it, and exec exists before dispatcher.
  Rig()
      : config(std::filesystem::temp_directory_path() /
               ("qy-cmd-" + std::to_string(::getpid()) + "-" + std::to_string(++made))),
        events(platform),
        host{Folders{config.string(), config.string(), config.string()}, {}, platform, events},
        dispatcher(exec, exec, exec) {
    // Both windows are registered with the event hub so that events and drops can target "main"
    // and "win-0".
    register_host_commands(dispatcher, host);
    events.window_opened("main");
    events.window_opened("win-0");
  }
  ~Rig() { std::filesystem::remove_all(config); }

  // Reads *out right after dispatch, so it relies on the inline executor answering before dispatch
  // returns. window chooses which window the call comes from.
  Reply call(const std::string& name, const Json& args = Json::object(), const std::string& window = "main") {
    std::optional<Reply> out;
    dispatcher.dispatch(name, Request{args.dump()}, Call{window}, [&](Reply r) { out.emplace(std::move(r)); });
    return std::move(*out);
  }

  // Counts rigs made in this process, including the extra ones tests build locally.
  static inline int made = 0;
  std::filesystem::path config;
  RecordingPlatform platform;
  EventHub events;
  Host host;
  InlineExecutor exec;
  Dispatcher dispatcher;
};

// Each test is itself a Rig. Tests that need several fresh hosts build more Rigs inside the test.
class CommandTableTest : public ::testing::Test, protected Rig {};

// The first take returns the stored path and clears it, so the second take gets null.
TEST_F(CommandTableTest, LaunchPathIsHandedOutOnce) {
  host.states.launch_path.with([](auto& v) { v = "/notes/a.md"; });
  EXPECT_EQ(call("take_launch_path").json(), Json("/notes/a.md"));
  EXPECT_EQ(call("take_launch_path").json(), Json(nullptr));
}

// Whatever the environment provides, the reply must be a boolean, not an error.
TEST_F(CommandTableTest, EnergySaverAnswersABooleanEvenWithoutASystemBus) {
  Reply r = call("energy_saver");
  ASSERT_FALSE(r.is_error());
  EXPECT_TRUE(r.json().is_boolean());
}

// Factor 0 is refused before reaching the platform, and window_theme logs nothing. So only the two
// calls from win-0 appear, and app_config_dir names the rig's folder.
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

// dialog_message sends no buttons (count 0), and dialog_confirm without labels gets "Ok"/"Cancel".
// A filters value given as a string is an error and makes no platform call.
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

// The open-file event reaches main, which listens. "custom" is emitted to win-0 before it listens
// and is not delivered once it does. After page_loaded, main's earlier subscription no longer
// counts.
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

// Both handovers only focus the main window. The file path is held until main listens, even though
// win-0 is already listening.
TEST_F(CommandTableTest, SecondLaunchFocusesAndHandsTheResolvedPathToTheMainWindowOnly) {
  auto dir = config / "cwd";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "n.md") << "x";
  call("event_listen", {{"event", "quillory:open-file"}}, "win-0");

  // "n.md" is resolved against the handover's working folder and the "-x" option is not taken as a
  // path, so the delivered payload is the full path of dir/n.md.
  handle_second_launch(host, Handover{dir.string(), {"quillory", "-x", "n.md"}});
  handle_second_launch(host, Handover{dir.string(), {"quillory"}});
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"focus main", "focus main"}));
  // The other window, listening or not, never opens a second buffer of the file.
  EXPECT_TRUE(platform.delivered.empty());
  // Main gets the path once its page subscribes.
  call("event_listen", {{"event", "quillory:open-file"}}, "main");
  ASSERT_EQ(platform.delivered.size(), 1u);
  EXPECT_EQ(platform.delivered[0], std::make_tuple(std::string("main"), std::string("quillory:open-file"),
                                                   Json((dir / "n.md").string())));

  // With the main window gone, the remaining window takes its place.
  events.window_closed("main");
  // With main closed, win-0 already listens, so it gets the path at once and is presented instead
  // of focusing main.
  handle_second_launch(host, Handover{dir.string(), {"quillory", "n.md"}});
  ASSERT_EQ(platform.delivered.size(), 2u);
  EXPECT_EQ(std::get<0>(platform.delivered[1]), "win-0");
  EXPECT_EQ(platform.calls.back(), "present win-0");
}

// main at (0,0) 1100 wide, win-0 at (1200,100) with its client area 30 px
// below its outer top; the band ends 40 px into the client area.
const std::vector<DropSite> kTwoWindows{{"main", 0, 0, 1100, 40, 0},
                                        {"win-0", 1200, 100, 2300, 170, 1210}};

// Each case places the pointer and checks the reply and the last platform request. New windows
// open at the pointer minus (120, 20): (500,40) gives 380,20 and (1150,600) gives 1030,580. y 39
// is still inside main's band and y 40 is not, and x 2300 falls outside win-0's band.
TEST_F(CommandTableTest, DropTabDecidesByTheBandUnderThePointer) {
  struct Case {
    const char* name;
    ScreenPoint pointer;
    bool win0_listens;
    const char* reply;
    const char* call;  // what the platform was asked last
  };
  // "other window still booting" differs from "other band" only in that win-0 has not subscribed
  // to adopt-tab, so a new window is opened instead.
  const Case cases[] = {
      {"own band", {500, 39}, true, "none", "close ghost"},
      {"below own band", {500, 40}, true, "new", "open win-0 at 380,20"},
      {"desktop", {1150, 600}, true, "new", "open win-0 at 1030,580"},
      {"other band", {1500, 169}, true, "adopted", "present win-0"},
      {"other band, right edge excluded", {2300, 150}, true, "new", "open win-0 at 2180,130"},
      {"other window still booting", {1500, 150}, false, "new", "open win-0 at 1380,130"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Window labels count from 0 per host, so each case needs a fresh rig for the new window to be
    // named win-0.
    Rig f;  // a fresh host per case: labels count from 0
    f.platform.sites = kTwoWindows;
    f.platform.pointer_at = c.pointer;
    if (c.win0_listens) f.call("event_listen", {{"event", "quillory:adopt-tab"}}, "win-0");
    // The payload is JSON text carried inside a string argument.
    Reply r = f.call("drop_tab", {{"payload", R"({"title":"a.md","content":"text"})"}});
    ASSERT_FALSE(r.is_error()) << r.error_text();
    EXPECT_EQ(r.json(), Json(c.reply));
    EXPECT_EQ(f.platform.calls.back(), c.call);
    bool adopted = std::string(c.reply) == "adopted";
    // Only an adoption delivers an event, and it goes to exactly one window.
    ASSERT_EQ(f.platform.delivered.size(), adopted ? 1u : 0u);
    if (adopted) {
      // The x in the event is the pointer's x less the 1210 given for win-0: 1500 − 1210 = 290.
      EXPECT_EQ(f.platform.delivered[0],
                std::make_tuple(std::string("win-0"), std::string("quillory:adopt-tab"),
                                Json{{"tab", {{"title", "a.md"}, {"content", "text"}}}, {"x", 290.0}}));
    }
    // The new window finds its tab exactly once.
    if (std::string(c.reply) == "new") {
      EXPECT_EQ(f.call("take_pending_tab", Json::object(), "win-0").json(),
                Json(R"({"title":"a.md","content":"text"})"));
      EXPECT_EQ(f.call("take_pending_tab", Json::object(), "win-0").json(), Json(nullptr));
    }
  }
}

// Each way a drop can fail is checked in turn: an unreadable payload, no pointer position, and a
// window that cannot be created. No pending tab may remain afterwards.
TEST_F(CommandTableTest, AFailedDropKeepsNothingAndChangesNothing) {
  platform.sites = kTwoWindows;
  // Not JSON: refused before anything happens.
  platform.pointer_at = ScreenPoint{1150, 600};
  // The argument error text is fixed, and no platform call is made before the payload is decoded.
  EXPECT_EQ(call("drop_tab", {{"payload", "{"}}).error_text(),
            "invalid args `payload` for command `drop_tab`: not JSON text");
  EXPECT_TRUE(platform.calls.empty());
  // No pointer: an error, no window.
  platform.pointer_at.reset();
  EXPECT_FALSE(call("drop_tab", {{"payload", "{}"}}).error_text().empty());
  EXPECT_TRUE(platform.calls.empty());
  // A window that cannot be made leaves no pending tab behind for a later window of that label.
  platform.pointer_at = ScreenPoint{1150, 600};
  platform.window_fails = true;
  // The platform's error text reaches the reply unchanged.
  EXPECT_EQ(call("drop_tab", {{"payload", "{}"}}).error_text(), "cannot open a window");
  EXPECT_EQ(call("take_pending_tab", Json::object(), "win-0").json(), Json(nullptr));
}

// Every ghost_start first closes any ghost, even when none is shown. Starting a second ghost
// clears the first one's running flag and gives the new one its own flag.
TEST_F(CommandTableTest, OneGhostAtATimeWithCheckedSizes) {
  Json ghost{{"query", "title=a"}, {"width", 174}, {"height", 56}, {"grabX", 20}, {"grabY", 10}};
  ASSERT_FALSE(call("ghost_start", ghost).is_error());
  auto first = platform.ghost_running;
  // A repeated start with the same spec is accepted rather than refused.
  ASSERT_FALSE(call("ghost_start", ghost).is_error());
  EXPECT_FALSE(first->load()) << "the first follower was told to stop";
  EXPECT_TRUE(platform.ghost_running->load());
  EXPECT_EQ(platform.calls, (std::vector<std::string>{"close ghost", "ghost title=a 174x56", "close ghost",
                                                      "ghost title=a 174x56"}));
  platform.calls.clear();

  // Raw bodies: an overflowing number is not even JSON the host will read.
  const std::pair<std::string, std::string> cases[] = {
      {R"({"query":"q","width":100000,"height":-5,"grabX":0,"grabY":0})", "ghost q 4096x1"},
      {R"({"query":"q","width":0.4,"height":10,"grabX":1e6,"grabY":0})", "ghost q 1x10"},
      {R"({"query":"q","width":1e999,"height":10,"grabX":0,"grabY":0})", ""},
      {R"({"query":"q","width":10,"height":10,"grabX":null,"grabY":0})", ""},
  };
  // Out-of-range sizes are clamped rather than refused: width 100000 becomes 4096, height -5 and
  // width 0.4 become 1, and grabX 1e6 is accepted. 1e999 and null are refused with nothing shown.
  for (const auto& [body, outcome] : cases) {
    SCOPED_TRACE(body);
    platform.calls.clear();
    std::optional<Reply> r;
    // Dispatches raw text instead of going through call(), so a body can hold number forms that
    // Json would never write.
    dispatcher.dispatch("ghost_start", Request{body}, Call{"main"}, [&](Reply x) { r.emplace(std::move(x)); });
    if (outcome.empty()) {
      EXPECT_TRUE(r->is_error());
      EXPECT_TRUE(platform.calls.empty()) << "nothing is shown for a refused size";
    } else {
      EXPECT_EQ(platform.calls.back(), outcome);
    }
  }
  // What no JSON can carry is refused all the same.
  EXPECT_THROW(ghost_spec("q", 10, 10, std::nan(""), 0), CommandError);
  EXPECT_THROW(ghost_spec("q", HUGE_VAL, 10, 0, 0), CommandError);

  ASSERT_FALSE(call("ghost_stop").is_error());
  EXPECT_FALSE(platform.ghost_running->load());
  EXPECT_FALSE(call("ghost_stop").is_error()) << "stopping without a ghost is harmless";
}

TEST_F(CommandTableTest, SpellingAndPrintingDecodeTheirArguments) {
  // Enchant makes its personal word lists on first use: not in the user's folder.
  ::setenv("ENCHANT_CONFIG_DIR", config.c_str(), 1);
  // An empty word list gives an empty array. Leaving out the suggestions key is an error naming
  // that key.
  EXPECT_EQ(call("spell_check", {{"words", Json::array()}, {"language", "en-US"}, {"suggestions", false}})
                .json(),
            Json::array());
  EXPECT_EQ(call("spell_check", {{"words", Json::array()}, {"language", "en-US"}}).error_text(),
            "command spell_check missing required key suggestions");
  // A relative output path is refused with this exact text before printing is attempted.
  EXPECT_EQ(call("print_pdf", {{"path", "out.pdf"}, {"width", 8.27}, {"height", 11.69}}).error_text(),
            "Refusing unsafe path: out.pdf");
  std::filesystem::create_directories(config);
  // An absolute path inside the configuration folder passes the check and reaches the platform,
  // whose failure comes back with the "PDF export failed" prefix.
  EXPECT_EQ(call("print_pdf", {{"path", (config / "out.pdf").string()}, {"width", 8.27}, {"height", 11.69}})
                .error_text(),
            "PDF export failed: no webview");
}

// Returns the permission bits, or 0 when stat fails, so a missing file never matches an expected
// mode.
unsigned mode_of(const std::filesystem::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// Reads the whole file as text; a file that cannot be opened reads as empty.
std::string contents(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The folder is 0700 from the start, and app_config_dir restores 0700 after it is loosened to
// 0755. Files written inside it, including in the new session-texts subfolder, become 0600, while
// a file outside the folder keeps 0644.
TEST_F(CommandTableTest, TheConfigurationFolderAndWhatIsWrittenThereAreTheOwnersAlone) {
  EXPECT_EQ(mode_of(config), 0700u);
  ::chmod(config.c_str(), 0755);
  // Only this call runs between loosening and checking, so it is what restores the mode.
  call("app_config_dir");
  EXPECT_EQ(mode_of(config), 0700u) << "an existing folder is tightened";

  auto session = config / "session.json";
  std::ofstream(session) << "old";
  ::chmod(session.c_str(), 0644);
  auto outside = config.parent_path() / ("qy-cmd-note-" + std::to_string(::getpid()) + ".md");
  std::ofstream(outside) << "old";
  ::chmod(outside.c_str(), 0644);
  // write_text must succeed for all three paths, including one whose folder does not exist yet.
  for (const auto& path : {session, config / "session-texts" / "t1.json", outside}) {
    ASSERT_FALSE(call("write_text", {{"path", path.string()}, {"content", "new"}}).is_error()) << path;
  }
  EXPECT_EQ(mode_of(session), 0600u);
  EXPECT_EQ(mode_of(config / "session-texts" / "t1.json"), 0600u);
  EXPECT_EQ(mode_of(outside), 0644u) << "a document keeps its own bits";
  std::filesystem::remove(outside);
}

// set_aside moves a file, or copies it when copy is true, to a new name in the configuration
// folder; the folder's own session file is used here. Four calls, one of them on a folder, give
// four distinct names of one pattern. Afterwards session.json is gone and each kept name holds
// what was there at its call.
TEST_F(CommandTableTest, DamagedSessionEntriesAreKeptAsideUnderNamesThatNeverCollide) {
  auto session = config / "session.json";
  // Returns the kept name, or the error text prefixed with "error: ", so a failure also shows up
  // as an unexpected name.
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

  // The set collapses equal names, so a size of 4 shows that no two calls produced the same name.
  std::set<std::string> names{copied, first, second, folder};
  EXPECT_EQ(names.size(), 4u);
  for (const auto& name : names) {
    EXPECT_EQ(std::filesystem::path(name).parent_path(), config) << name;
    // Names follow session.unreadable, then 8 and 6 digits, then a number, then .json.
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
  // Removing an existing text file works, and removing it again is not an error.
  EXPECT_FALSE(call("remove_session_text", {{"path", (texts / "t1.json").string()}}).is_error());
  EXPECT_FALSE(std::filesystem::exists(texts / "t1.json"));
  EXPECT_FALSE(call("remove_session_text", {{"path", (texts / "t1.json").string()}}).is_error())
      << "an absent file is fine";
  // Refused: session.json itself, a non-.json file, and a session-texts folder outside the
  // configuration folder.
  for (const auto& refused : {config / "session.json", texts / "t1.txt", config.parent_path() / "session-texts" / "a.json"}) {
    EXPECT_TRUE(call("remove_session_text", {{"path", refused.string()}}).is_error()) << refused;
  }
  // Paths outside the configuration folder are refused for set_aside, even for a copy.
  EXPECT_TRUE(call("set_aside", {{"path", "/etc/hostname"}, {"copy", true}}).is_error());
}

}  // namespace

namespace {

// Builds the payload of a canvas tab whose pdf id names a kept copy, for the drag cases below.
std::string canvas_tab(const std::string& id) {
  return Json{{"title", "a.pdf"}, {"format", "canvas"}, {"canvas", {{"bg", "pdf"}, {"pdf", {{"id", id}}}}}}.dump();
}

}  // namespace

// remove_pdf_source deletes a kept copy only when no open window's latest report lists its id and
// no dragged tab in transit carries it. A window's latest report replaces its earlier one, and a
// closed window stops counting.
TEST_F(CommandTableTest, KeptCopiesGoOnlyWhenNoWindowAndNoTabInTransitUsesThem) {
  // Ids are 32 characters long, in the form of kept-copy names.
  const std::string a(32, 'a'), b(32, 'b'), c(32, 'c'), d(32, 'd');
  auto kept = [&](const std::string& id) { return (config / "pdf-sources" / (id + ".pdf")).string(); };
  for (const auto& id : {a, b, c, d}) {
    std::filesystem::create_directories(config / "pdf-sources");
    std::ofstream(kept(id)) << "%PDF";
  }
  // Removing is never an error here; the tests below tell from the file itself whether it was kept
  // or deleted.
  auto tidy = [&](const std::string& id) {
    Reply r = call("remove_pdf_source", {{"path", kept(id)}});
    ASSERT_FALSE(r.is_error()) << r.error_text();
  };

  // The main window tidies what its own tabs do not use; another window's pages stay.
  call("pdf_sources_in_use", {{"ids", {a}}}, "win-0");
  // After this report, a is still listed by win-0 and survives, while b is listed by no window and
  // is deleted.
  call("pdf_sources_in_use", {{"ids", Json::array()}}, "main");
  tidy(a);
  tidy(b);
  EXPECT_TRUE(std::filesystem::exists(kept(a)));
  EXPECT_FALSE(std::filesystem::exists(kept(b)));

  // A tab dragged out to a new window: kept while it waits, and after the
  // source window has let it go, until the new window reports its own tabs.
  platform.sites = kTwoWindows;
  platform.pointer_at = ScreenPoint{1150, 600};
  // Dropping on the desktop gives "new", so c waits in a pending tab and is not deleted.
  ASSERT_EQ(call("drop_tab", {{"payload", canvas_tab(c)}}, "main").json(), Json("new"));
  tidy(c);
  EXPECT_TRUE(std::filesystem::exists(kept(c)));
  // Once win-0 reports c and then reports only a, c is listed nowhere and can go.
  call("pdf_sources_in_use", {{"ids", {c}}}, "win-0");
  call("pdf_sources_in_use", {{"ids", {a}}}, "win-0");
  tidy(c);
  EXPECT_FALSE(std::filesystem::exists(kept(c)));

  // A tab dropped onto another window's strip is kept while that window takes it in.
  call("event_listen", {{"event", "quillory:adopt-tab"}}, "win-0");
  platform.pointer_at = ScreenPoint{1500, 150};
  ASSERT_EQ(call("drop_tab", {{"payload", canvas_tab(d)}}, "main").json(), Json("adopted"));
  tidy(d);
  EXPECT_TRUE(std::filesystem::exists(kept(d)));

  // A closed window uses nothing any more.
  events.window_closed("win-0");
  tidy(a);
  tidy(d);
  EXPECT_FALSE(std::filesystem::exists(kept(a)) || std::filesystem::exists(kept(d)));
  // Its name rules still come first.
  EXPECT_EQ(call("remove_pdf_source", {{"path", (config / "x.pdf").string()}}).error_text(), "Not a kept PDF copy");
}

// keep_pdf_source writes the bytes only under a name that matches their id. It returns true when
// it writes, for a new or a damaged file, and false when an intact copy is already there. A
// written copy is 0600, and a path outside pdf-sources is refused without creating folders.
TEST_F(CommandTableTest, AKeptCopyWhoseBytesDoNotHashToItsIdIsRewritten) {
  // Pins pdf_source_id to a fixed output for "abc", so any change in how ids are derived fails
  // here.
  EXPECT_EQ(pdf_source_id("abc"), "ba7816bf8f01cfea414140de5dae2223");
  const std::string pdf = "%PDF-1.4\n% a source\n%%EOF\n";
  Json bytes = Json::array();
  for (unsigned char ch : pdf) bytes.push_back(int(ch));
  const std::string path = (config / "pdf-sources" / (pdf_source_id(pdf) + ".pdf")).string();
  auto keep = [&](const Json& data) { return call("keep_pdf_source", {{"path", path}, {"data", data}}); };

  // The data argument is a list of byte values, one per character of the PDF text.
  EXPECT_EQ(keep(bytes).json(), Json(true));
  EXPECT_EQ(TempDir::read(path), pdf);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A second write of the same bytes finds the copy intact and leaves it alone.
  EXPECT_EQ(keep(bytes).json(), Json(false)) << "an intact copy is left as it is";

  // A one-byte change, a truncation and an empty file are each rewritten with the full bytes.
  for (const std::string damaged : {"%PDF-1.4\n% a sourcX\n%%EOF\n", "%PDF", ""}) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged;
    EXPECT_EQ(keep(bytes).json(), Json(true));
    EXPECT_EQ(TempDir::read(path), pdf);
  }

  // Bytes that are not the named source never land under its name.
  Json other = bytes;
  // Changing only the first byte changes the id, so the bytes no longer belong under this name and
  // the existing copy is untouched.
  other[0] = int('#');
  EXPECT_EQ(keep(other).error_text(), "The PDF does not match the kept copy's name");
  EXPECT_EQ(TempDir::read(path), pdf);
  // A path outside pdf-sources is refused, and its folder is not created.
  EXPECT_EQ(call("keep_pdf_source", {{"path", (config / "notes" / "x.pdf").string()}, {"data", bytes}}).error_text(),
            "Not a kept PDF copy");
  EXPECT_FALSE(std::filesystem::exists(config / "notes"));
}
