/*
 * Tests PdfExports, which runs print-to-PDF jobs through a printer callback and replaces the
 * target file only when the engine reports success with a non-empty file. The first test drives a
 * table of engine behaviours and argument errors under a 50 ms limit. It checks the reply, the
 * target's contents and that nothing else is left in the folder. HeldEngine keeps each print's
 * answer so later tests can finish prints in a chosen order. This shows that one window's prints
 * take turns while other windows print at once, and that a print that timed out still holds its
 * window until the engine answers.
 */
#include "pdf/pdf_export.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

using namespace quillory;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What the stand-in engine does with a print it is given.
enum class Engine {
  Writes,         // writes a PDF and reports success
  WritesNothing,  // reports success, file left empty
  RemovesFile,    // reports success, file gone
  Fails,          // reports an error
  Unreachable,    // the window is gone: throws
  Silent,         // never reports until the test makes it, after the time limit
};

// One row of the table. A target beginning with '!' is used literally, without the '!'. Width and
// height are in inches.
struct ExportCase {
  const char* name;
  std::string target;  // relative to the test folder unless it starts with '!'
  Engine engine;
  double width = 8.27;
  double height = 11.69;
  std::string error{};  // empty: success
  // This is false for rows that are rejected for their path, folder or size before the printer is
  // ever called.
  bool engine_called = true;
};

// A missing file reads as an empty string rather than throwing.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PdfExportTest : public ::testing::Test {
 protected:
  // The folder is created in the constructor and removed in the destructor, so each TEST_F starts
  // with a fresh folder.
  PdfExportTest() : folder(fs::temp_directory_path() / ("qy-pdf-" + std::to_string(::getpid()))) {
    fs::create_directories(folder);
  }
  ~PdfExportTest() override { fs::remove_all(folder); }

  fs::path folder;
};

TEST_F(PdfExportTest, ReplacesTheTargetOnlyWhenTheEngineFinishedWithAFile) {
  const std::string old_pdf = "%PDF-1.4 old";
  const std::string new_pdf = "%PDF-1.4 new";
  const std::vector<ExportCase> cases{
      {"printed", "out.pdf", Engine::Writes},
      {"printed into a new file", "fresh.pdf", Engine::Writes},
      {"empty output", "out.pdf", Engine::WritesNothing, 8.27, 11.69,
       "PDF export failed: WebView2 could not write the file."},
      {"missing output", "out.pdf", Engine::RemovesFile, 8.27, 11.69,
       "PDF export failed: WebView2 could not write the file."},
      {"engine failure", "out.pdf", Engine::Fails, 8.27, 11.69,
       "PDF export failed: Printer not found"},
      {"window gone", "out.pdf", Engine::Unreachable, 8.27, 11.69, "window not found: win-3"},
      {"engine never reports", "out.pdf", Engine::Silent, 8.27, 11.69,
       "PDF export failed: the print job did not finish in time."},
      {"relative path", "!notes/out.pdf", Engine::Writes, 8.27, 11.69,
       "Refusing unsafe path: notes/out.pdf", false},
      {"network path", "!//server/out.pdf", Engine::Writes, 8.27, 11.69,
       "Refusing unsafe path: //server/out.pdf", false},
      {"missing folder", "missing/out.pdf", Engine::Writes, 8.27, 11.69,
       "PDF export failed: No such file or directory (os error 2)", false},
      {"no width", "out.pdf", Engine::Writes, 0, 11.69,
       "invalid args `width` for command `print_pdf`: expected a page size in inches", false},
      {"endless height", "out.pdf", Engine::Writes, 8.27, INFINITY,
       "invalid args `height` for command `print_pdf`: expected a page size in inches", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The folder is rebuilt for every row so that files left by one row cannot satisfy the
    // leftover check of the next.
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The old bytes are put in place first, so failing rows can show that the target was left
    // untouched.
    std::ofstream(folder / "out.pdf") << old_pdf;
    // Literal targets such as "notes/out.pdf" or "//server/out.pdf" reach start unchanged, so its
    // path checks are exercised.
    std::string target = c.target[0] == '!' ? c.target.substr(1) : (folder / c.target).string();

    std::optional<PdfPrint> asked;
    // Holds the answer that the Silent engine keeps back.
    Answer late;
    // The engine writes to print.file, which is a separate file in the target's folder. The
    // RemovesFile and late-answer rows would otherwise lose the old target.
    auto printer = [&](const PdfPrint& print, Answer done) {
      asked = print;
      switch (c.engine) {
        case Engine::Writes:
          std::ofstream(print.file) << new_pdf;
          return done(Reply::value(nullptr));
        case Engine::WritesNothing:
          return done(Reply::value(nullptr));
        case Engine::RemovesFile:
          fs::remove(print.file);
          return done(Reply::value(nullptr));
        case Engine::Fails:
          return done(Reply::error("Printer not found"));
        case Engine::Unreachable:
          // The throw escapes through start and is caught below as a CommandError.
          throw CommandError("window not found: win-3");
        case Engine::Silent:
          late = std::move(done);
          return;
      }
    };

    std::optional<Reply> reply;
    PdfExports exports(50ms);
    // Errors that start raises at once arrive as a CommandError and are turned into a reply, so
    // every row is checked the same way.
    try {
      exports.start("main", printer, {target, c.width, c.height},
                    [&](Reply r) { reply.emplace(std::move(r)); });
    } catch (const CommandError& e) {
      reply.emplace(Reply::error(e.text()));
    }
    while (!reply) g_main_context_iteration(nullptr, TRUE);
    // The blocking main-context iterations above end only when a reply exists; for Silent that
    // reply comes from the 50 ms timeout. The held answer then writes new bytes and reports
    // success after the fact.
    if (late) {
      // A print that reports after the export gave up must not land either.
      std::ofstream(asked->file) << new_pdf;
      late(Reply::value(nullptr));
    }

    EXPECT_EQ(asked.has_value(), c.engine_called);
    if (asked) {
      // The engine's file shares the target's folder, and the page size is passed on unchanged.
      EXPECT_EQ(fs::path(asked->file).parent_path(), fs::path(target).parent_path());
      EXPECT_EQ(asked->width_in, c.width);
      EXPECT_EQ(asked->height_in, c.height);
    }
    if (c.error.empty()) {
      ASSERT_FALSE(reply->is_error()) << reply->error_text();
      EXPECT_EQ(reply->json(), Json(nullptr));
      // A success replies with a JSON null, and the target now holds the engine's bytes.
      EXPECT_EQ(read_file(target), new_pdf);
    } else {
      ASSERT_TRUE(reply->is_error());
      EXPECT_EQ(reply->error_text(), c.error);
      EXPECT_EQ(read_file(folder / "out.pdf"), old_pdf);
    }
    // Nothing is left beside the target but the target itself.
    std::vector<std::string> left;
    // Only out.pdf should remain, plus the new target when a row successfully prints to a
    // different name. No working file is left behind.
    for (const auto& entry : fs::directory_iterator(folder))
      left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{"out.pdf"};
    // fresh.pdf sorts before out.pdf, so it goes at the front.
    if (c.error.empty() && c.target != "out.pdf") expected.insert(expected.begin(), c.target);
    EXPECT_EQ(left, expected);
  }
}

// An engine that answers only when the test says so.
struct HeldEngine {
  // One print that has started, with its window, its request and the answer it has not yet
  // received.
  struct Print {
    std::string window;
    PdfPrint print;
    Answer done;
  };
  std::vector<Print> started;

  // The returned printer records each request and never answers by itself. The test calls finish
  // to answer.
  PdfPrinter printer(const std::string& window) {
    return [this, window](const PdfPrint& print, Answer done) {
      started.push_back({window, print, std::move(done)});
    };
  }
  void finish(std::size_t i, const std::string& bytes) {
    std::ofstream(started.at(i).print.file) << bytes;
    // Copying matters because the answer may push a new print into started, and that can
    // reallocate the vector under a reference.
    Answer done = started.at(i).done;  // the answer may start the next print
    done(Reply::value(nullptr));
  }
};

TEST_F(PdfExportTest, PrintsOfOneWindowTakeTurnsAndNoneIsLost) {
  HeldEngine engine;
  // A 10 s limit keeps timeouts out of the way. Every reply here arrives inside finish, so the
  // main context is never turned.
  PdfExports exports(10s);
  std::vector<std::optional<Reply>> replies(4);
  auto start = [&](std::size_t i, const std::string& window, const std::string& name,
                   double width) {
    exports.start(window, engine.printer(window), {(folder / name).string(), width, 11},
                  [&replies, i](Reply r) { replies[i].emplace(std::move(r)); });
  };
  // Three prints go to main and one to win-1, each with its own width.
  start(0, "main", "first.pdf", 8.5);
  start(1, "main", "second.pdf", 5.5);
  start(2, "win-1", "other.pdf", 4);
  start(3, "main", "third.pdf", 6);
  // The other window prints at once; the main window's second waits.
  ASSERT_EQ(engine.started.size(), 2u);
  EXPECT_EQ(engine.started[0].window, "main");
  EXPECT_EQ(engine.started[1].window, "win-1");

  // Finishing win-1 starts nothing new. Finishing main's first print starts main's second, which
  // becomes started[2].
  engine.finish(1, "other");
  engine.finish(0, "first");
  ASSERT_EQ(engine.started.size(), 3u);
  EXPECT_EQ(engine.started[2].window, "main");
  EXPECT_EQ(engine.started[2].print.width_in, 5.5);  // each keeps its own size
  engine.finish(2, "second");
  ASSERT_EQ(engine.started.size(), 4u);
  EXPECT_EQ(engine.started[3].print.width_in, 6);
  engine.finish(3, "third");

  // All four replies succeeded, and each file holds the bytes of its own print.
  for (const auto& r : replies) ASSERT_TRUE(r && !r->is_error());
  EXPECT_EQ(read_file(folder / "first.pdf"), "first");
  EXPECT_EQ(read_file(folder / "second.pdf"), "second");
  EXPECT_EQ(read_file(folder / "third.pdf"), "third");
  EXPECT_EQ(read_file(folder / "other.pdf"), "other");
}

TEST_F(PdfExportTest, APrintThatGaveUpHoldsItsWindowUntilTheEngineIsDone) {
  HeldEngine engine;
  // Both prints on main time out. The first is still held by the engine, while the second never
  // started because it was queued behind it.
  PdfExports exports(50ms);
  std::optional<Reply> first, second, third;
  exports.start("main", engine.printer("main"), {(folder / "a.pdf").string(), 8, 11},
                [&](Reply r) { first.emplace(std::move(r)); });
  exports.start("main", engine.printer("main"), {(folder / "b.pdf").string(), 8, 11},
                [&](Reply r) { second.emplace(std::move(r)); });
  while (!first || !second) g_main_context_iteration(nullptr, TRUE);
  // The queued print fails with the same timeout message as the one the engine holds.
  EXPECT_EQ(first->error_text(), "PDF export failed: the print job did not finish in time.");
  EXPECT_EQ(second->error_text(), "PDF export failed: the print job did not finish in time.");
  ASSERT_EQ(engine.started.size(), 1u);  // the engine still has the first

  // The third print waits too, because the window stays busy until the engine answers the first.
  exports.start("main", engine.printer("main"), {(folder / "c.pdf").string(), 8, 11},
                [&](Reply r) { third.emplace(std::move(r)); });
  EXPECT_EQ(engine.started.size(), 1u);
  engine.finish(0, "late");  // lands nowhere; the second is skipped, the third starts
  ASSERT_EQ(engine.started.size(), 2u);
  engine.finish(1, "third");
  ASSERT_TRUE(third && !third->is_error());
  EXPECT_EQ(read_file(folder / "c.pdf"), "third");
  // The late bytes from the first print were discarded, and the skipped second print never wrote
  // anything.
  EXPECT_FALSE(fs::exists(folder / "a.pdf"));
  EXPECT_FALSE(fs::exists(folder / "b.pdf"));
}

}  // namespace
