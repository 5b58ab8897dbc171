/*
 * Tests the file commands: reading, saving, listing, folder creation, moving a folder's files,
 * renaming, file identity, the assets folder, and removing ink sidecars and kept PDF copies. Most
 * tests work in a TempDir and compare the exact text of the CommandError each failing call throws.
 * Steps that change process-wide state, such as umask, the file-size limit or the user id, run in
 * a forked child that reports back only an exit code. Many tests also check that no .quillory-tmp
 * temporary is left behind.
 */
#include "files/file_commands.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <regex>

#include "commands/reply.h"
#include "files/find_docs.h"
#include "files/ink_sidecars.h"
#include "files/safe_write.h"
#include "temp_dir.h"

using namespace quillory;
namespace fs = std::filesystem;

namespace {

// Returns the text of the CommandError that f throws, or <no error> if f returns normally; any
// other exception type reaches the test.
std::string error_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const CommandError& e) {
    return e.text();
  }
  return "<no error>";
}

// Runs f in a child process and returns its exit code (for limits and
// identities that must not touch the test process).
int in_child(const std::function<int()>& f) {
  // The child exits with f's result instead of returning into the test framework. A child ended by
  // a signal reports 128, which no check here counts as success.
  pid_t pid = ::fork();
  if (pid == 0) ::_exit(f());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// Any entry whose path contains .quillory-tmp counts, so a save that leaves its temporary behind
// fails every check that calls this.
bool leftover_temp(const std::string& folder) {
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().string().find(".quillory-tmp") != std::string::npos) return true;
  }
  return false;
}

TEST(FileCommandsTest, EveryCommandRefusesUnsafePathsAsGiven) {
  // The list holds relative, empty, double-slash, backslash and embedded-NUL paths. The NUL path
  // is built with an explicit length of 11 so the bytes after the NUL are kept. Every one of the
  // ten calls must throw the same message, path_exists must say false, and file_identity must give
  // nothing.
  const std::vector<std::string> unsafe = {"relative.md", "", "//server/share/a.md",
                                           "/\\server\\share\\a.md", std::string("/tmp/a\0b.md", 11)};
  for (const auto& p : unsafe) {
    const std::string expected = "Refusing unsafe path: " + p;
    const std::vector<std::function<void()>> calls = {
        [&] { read_text(p); },
        [&] { read_binary(p); },
        [&] { write_text(p, "x", "/tmp"); },
        [&] { write_binary(p, "\x01", "/tmp"); },
        [&] { ensure_dir(p); },
        [&] { list_dir(p); },
        [&] { move_dir_files(p, "/tmp"); },
        [&] { move_dir_files("/tmp", p); },
        [&] { rename_file(p, "b.md"); },
        [&] { remove_pdf_source(p); },
    };
    for (std::size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(error_of(calls[i]), expected) << i;
    EXPECT_FALSE(path_exists(p));
    EXPECT_EQ(file_identity(p), std::nullopt);
  }
}

TEST(FileCommandsTest, ReadsWholeFilesUpToTheLimit) {
  TempDir dir;
  std::string exact = dir / "exact.bin", over = dir / "over.bin";
  // resize_file makes files of exactly kMaxReadBytes and of one byte more without writing their
  // content. The first reads in full, and both readers refuse the second with the 64 MB message.
  fs::resize_file(dir.write("exact.bin", ""), kMaxReadBytes);
  fs::resize_file(dir.write("over.bin", ""), kMaxReadBytes + 1);
  EXPECT_EQ(read_binary(exact).size(), kMaxReadBytes);
  EXPECT_EQ(error_of([&] { read_binary(over); }), over + " is too large to open (64 MB limit).");
  EXPECT_EQ(error_of([&] { read_text(over); }), over + " is too large to open (64 MB limit).");

  // A byte-order mark, a CRLF line end and multi-byte text come back byte for byte, so read_text
  // converts neither encoding nor newlines.
  std::string text = "\xEF\xBB\xBFline\r\nzwei \xC3\xA4\n";
  EXPECT_EQ(read_text(dir.write("bom.md", text)), text);  // exactly as stored
  EXPECT_EQ(read_text(dir.write("empty.md", "")), "");
  EXPECT_TRUE(read_binary(dir / "empty.md").empty());
}

TEST(FileCommandsTest, ReadFailuresNameThePathAndReason) {
  TempDir dir;
  std::string bad = dir.write("latin1.txt", "caf\xE9");
  std::string fifo = dir / "pipe";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string expected;
  };
  // The Latin-1 byte fails the text reader's UTF-8 check, yet read_binary still returns its 4
  // bytes. A missing file and a directory report the OS error with its number, while the FIFO and
  // /proc/self/status are both refused as not regular files.
  const std::vector<Case> cases = {
      {bad, "Failed to read " + bad + ": stream did not contain valid UTF-8"},
      {dir / "missing.md", "Failed to read " + dir / "missing.md" + ": No such file or directory (os error 2)"},
      {dir.str(), "Failed to read " + dir.str() + ": Is a directory (os error 21)"},
      {fifo, "Failed to read " + fifo + ": not a regular file"},  // and never blocks
      {"/proc/self/status", "Failed to read /proc/self/status: not a regular file"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_of([&] { read_text(c.path); }), c.expected);
  EXPECT_EQ(read_binary(bad).size(), 4u);
}

TEST(FileCommandsTest, WritesReplaceWholeFilesAndKeepWhatTheUserSet) {
  TempDir dir;
  // Both writers run the same checks, each using dir/data as the data folder.
  for (auto write : std::vector<std::function<void(const std::string&, const std::string&)>>{
           [&](const std::string&p, const std::string&s) { write_text(p, s, dir / "data"); },
           [&](const std::string&p, const std::string&s) { write_binary(p, s, dir / "data"); }}) {
    // The folders new/deeper do not exist yet, so the first write must create them. The second,
    // longer write checks that the whole file is replaced.
    std::string nested = dir / "new/deeper/note.md";
    write(nested, "first");
    EXPECT_EQ(TempDir::read(nested), "first");
    write(nested, "second, longer");
    EXPECT_EQ(TempDir::read(nested), "second, longer");

    std::string private_note = dir.write("private.md", "old");
    // The mode is set to 0600 before writing and must be the same afterwards, so a save keeps an
    // existing file's permissions.
    fs::permissions(private_note, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
    write(private_note, "new");
    EXPECT_EQ(fs::status(private_note).permissions(), fs::perms::owner_read | fs::perms::owner_write);

    // Saving through a link replaces the file it points to and keeps the link.
    std::string real = dir.write("real.md", "old");
    fs::create_symlink(real, dir / "link.md");
    write(dir / "link.md", "through the link");
    EXPECT_TRUE(fs::is_symlink(dir / "link.md"));
    EXPECT_EQ(TempDir::read(real), "through the link");
    fs::remove(dir / "link.md");

    EXPECT_FALSE(leftover_temp(dir.str()));
    EXPECT_FALSE(leftover_temp(dir / "new/deeper"));
  }
  std::string blocker = dir.write("file", "x");
  // Using a regular file as a parent folder makes creating the note's folder fail before anything
  // is written.
  EXPECT_EQ(
      error_of([&] { write_text(blocker + "/a.md", "x", ""); }).rfind("Failed to create dir: ", 0),
      0u);
}

// A new file gets the permissions the user's umask allows; an existing one
// keeps its own (checked above).
TEST(FileCommandsTest, NewFilesFollowTheUmask) {
  TempDir dir;
  int code = in_child([&] {
    ::umask(027);
    write_text(dir / "new.md", "x", "");
    return fs::status(dir / "new.md").permissions() == fs::perms(0640) ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
}

// Names up to the file system's limit: the temporary must not be longer.
TEST(FileCommandsTest, SavesAndRenamesNotesWithLongNames) {
  TempDir dir;
  for (std::size_t length : {230u, 250u, 255u}) {
    // The name is length-3 characters plus .md, so it is exactly length bytes. At 255 the
    // temporary name must fit in the same limit, and both writes and the rename must still
    // succeed.
    std::string name = std::string(length - 3, 'n') + ".md";
    std::string note = dir / name;
    write_text(note, "first", dir / "data");
    write_binary(note, "second", dir / "data");
    EXPECT_EQ(TempDir::read(note), "second") << length;
    std::string renamed = rename_file(note, std::string(length - 3, 'r') + ".md");
    write_text(renamed, "after the rename", dir / "data");
    EXPECT_EQ(TempDir::read(renamed), "after the rename") << length;
    fs::remove(renamed);
  }
  // Multi-byte names too: 85 three-byte characters are 255 bytes.
  std::string wide;
  for (int i = 0; i < 85; ++i) wide += "\xE2\x80\x94";
  write_text(dir / wide, "dashes", dir / "data");
  EXPECT_EQ(TempDir::read(dir / wide), "dashes");
  // No temporary may be left beside any of the long-named notes.
  EXPECT_FALSE(leftover_temp(dir.str()));
}

TEST(FileCommandsTest, RefusesToWriteOverWhatIsNotARegularFile) {
  TempDir dir;
  std::string fifo = dir / "pipe.md";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_symlink(fifo, dir / "to-pipe.md");
  fs::create_directories(dir / "folder.md");
  struct Case {
    std::string path;
    std::string expected;
  };
  // A FIFO, a link to it and /dev/null are refused as not regular files, and a folder is refused
  // with the OS error. The FIFO must still be a FIFO afterwards, so the check comes before
  // anything replaces it.
  const std::vector<Case> cases = {
      {fifo, "Failed to write " + fifo + ": not a regular file"},
      {dir / "to-pipe.md", "Failed to write " + dir / "to-pipe.md" + ": not a regular file"},
      {"/dev/null", "Failed to write /dev/null: not a regular file"},
      {dir / "folder.md",
       "Failed to write " + dir / "folder.md" + ": Is a directory (os error 21)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { write_text(c.path, "x", dir / "data"); }), c.expected);
    EXPECT_EQ(error_of([&] { write_binary(c.path, "x", dir / "data"); }), c.expected);
  }
  EXPECT_EQ(fs::status(fifo).type(), fs::file_type::fifo);
  EXPECT_FALSE(leftover_temp(dir.str()));
}

TEST(FileCommandsTest, SavingOneNameOfAHardLinkedNoteUpdatesEveryName) {
  TempDir dir;
  std::string note = dir.write("note.md", "old text");
  std::string other = dir / "other-name.md";
  fs::create_hard_link(note, other);
  // The note's inode number must stay the same across both saves and the link count must stay 2. A
  // save through either name therefore writes into the existing inode rather than swapping in a
  // new file.
  auto inode = [](const std::string& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st.st_ino;
  };
  ino_t before = inode(note);
  write_text(note, "saved through one name", dir / "data");
  EXPECT_EQ(TempDir::read(other), "saved through one name");
  write_binary(other, "and through the other", dir / "data");
  EXPECT_EQ(TempDir::read(note), "and through the other");
  EXPECT_EQ(inode(note), before);
  EXPECT_EQ(fs::hard_link_count(note), 2u);
  EXPECT_TRUE(fs::is_empty(dir / "data/save-backups"));  // removed once written
  EXPECT_FALSE(leftover_temp(dir.str()));
}

TEST(FileCommandsTest, AWriteThatFailsMidWayLeavesTheOldDocument) {
  TempDir dir;
  std::string note = dir.write("note.md", "the old, precious text");
  std::string big(1 << 20, 'x');
  for (bool binary : {false, true}) {
    int code = in_child([&] {
      // With SIGXFSZ ignored, going past RLIMIT_FSIZE makes the write fail with EFBIG (27) instead
      // of killing the child. The 4096-byte limit is far below the 1 MiB text, so the write fails
      // part way, and the old text must survive.
      std::signal(SIGXFSZ, SIG_IGN);  // as the program does
      rlimit limit{4096, 4096};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      std::string err = error_of([&] {
        if (binary)
          write_binary(note, big, dir / "data");
        else
          write_text(note, big, dir / "data");
      });
      return err.rfind("Failed to write " + note + ": File too large (os error 27)", 0) == 0 ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(TempDir::read(note), "the old, precious text");
    EXPECT_FALSE(leftover_temp(dir.str()));
  }
}

// As another user: the folder is locked, the note itself is writable. The
// note is written in place with a backup of its old bytes, which a failed
// write puts back.
TEST(FileCommandsTest, AWritableNoteInALockedFolderIsWrittenInPlace) {
  // Switching to another user id needs root, so without root the test is skipped.
  if (::geteuid() != 0) GTEST_SKIP() << "needs to drop to another user";
  TempDir dir;
  std::string note = dir.write("locked/note.md", "old");
  std::string fixed = dir.write("locked/read-only.md", "fixed");
  std::string data = dir / "data";
  fs::create_directories(data);
  fs::permissions(data, fs::perms::all, fs::perm_options::replace);
  // locked gives others only read and search, so the dropped user cannot create a temporary beside
  // the note. The note itself is writable by all, and data is fully open so the backup can go
  // there.
  fs::permissions(dir / "locked", fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace);
  fs::permissions(dir.str(), fs::perms::all, fs::perm_options::add);
  fs::permissions(note, fs::perms::all, fs::perm_options::replace);
  std::string big(1 << 20, 'x');
  int code = in_child([&] {
    // The child drops its supplementary groups, then its group, then its user; 2 means that step
    // failed. Each later return code names the check that failed.
    if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) return 2;
    write_text(note, "new", data);
    if (TempDir::read(note) != "new") return 3;
    write_binary(note, "newer", data);
    if (TempDir::read(note) != "newer") return 4;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // A write over the size limit must fail with EFBIG and leave newer in place. read-only.md,
    // whose mode was never opened up, must fail with EACCES.
    std::string err = error_of([&] { write_text(note, big, data); });
    if (err != "Failed to write " + note + ": File too large (os error 27)") return 5;
    if (TempDir::read(note) != "newer") return 6;
    err = error_of([&] { write_text(fixed, "x", data); });
    return err == "Failed to write " + fixed + ": Permission denied (os error 13)" ? 0 : 7;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(TempDir::read(note), "newer");
  EXPECT_EQ(TempDir::read(fixed), "fixed");
  // Once the writes are done, the backup folder must be empty.
  EXPECT_TRUE(fs::is_empty(data + "/save-backups"));
  EXPECT_FALSE(leftover_temp(dir / "locked"));
}

// The new text is only the user's to read while it is written, and what a
// killed save leaves behind is never listed and goes with the next save.
TEST(FileCommandsTest, TemporariesAreTheUsersAloneAndNeverLinger) {
  TempDir dir;
  std::string note = dir.write("shared.md", "old");
  fs::permissions(note, fs::perms(0644), fs::perm_options::replace);
  // A 64 MiB text keeps the writer busy long enough for the watcher to stop it while the temporary
  // is still partly written.
  const std::string big(64 << 20, 'x');

  // Stop the writer as soon as its temporary appears and look at it.
  int watch = ::inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, dir.str().c_str(), IN_CREATE), 0);
  bool seen_mid_write = false;
  // The loop makes up to ten tries, and a try only counts when the temporary is found and is
  // smaller than the full text. If the writer finished first, stat fails or shows the full size,
  // and the loop runs again.
  for (int attempt = 0; attempt < 10 && !seen_mid_write; ++attempt) {
    pid_t writer = ::fork();
    if (writer == 0) {
      write_text(note, big, "");
      ::_exit(0);
    }
    alignas(inotify_event) char events[4096];
    std::string temp;
    while (temp.empty()) {
      ssize_t n = ::read(watch, events, sizeof events);
      // Walks the variable-length inotify records in the buffer; each record is the fixed header
      // plus e->len bytes of name.
      for (ssize_t at = 0; at < n;) {
        auto* e = reinterpret_cast<inotify_event*>(events + at);
        if (e->len > 0 && std::string(e->name).find(".quillory-tmp") != std::string::npos)
          temp = dir / e->name;
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      }
    }
    ::kill(writer, SIGSTOP);
    struct stat st {};
    if (::stat(temp.c_str(), &st) == 0 && static_cast<std::size_t>(st.st_size) < big.size()) {
      seen_mid_write = true;
      // While it is partly written, the temporary must have mode 0600, even though the note is
      // 0644.
      EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
    ::kill(writer, SIGCONT);
    ::waitpid(writer, nullptr, 0);
  }
  ::close(watch);
  EXPECT_TRUE(seen_mid_write);
  EXPECT_EQ(fs::status(note).permissions(), fs::perms(0644));

  // A save killed just before its rename leaves a complete temporary.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  pid_t killed = ::fork();
  if (killed == 0) {
    // The rename hook signals the parent over the pipe and then waits forever. SIGKILL therefore
    // lands after the temporary is written and before it replaces the note.
    SafeWrite stuck{SafeWrite::Mode::Text,
                    [&](auto&, auto&) {
                      if (::write(ready[1], "r", 1) != 1) ::_exit(1);
                      ::pause();
                      return 0;
                    },
                    1, 0, ""};
    stuck(note, "never finished");
    ::_exit(0);
  }
  char byte;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::kill(killed, SIGKILL);
  ::waitpid(killed, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // So is an older-style name of a process that is gone.
  dir.write("shared.md.999999999-0.quillory-tmp", "left by an earlier version");
  // A temporary of a running process is another save in progress.
  std::string running = temporary_name(note, 4000000000u);
  // This writes a file under the temporary name for this note with the given number. The last
  // check expects it to be the only temporary left after the next save.
  dir.write(fs::path(running).filename().string(), "in progress");
  dir.write("Keep.md", "a");

  EXPECT_TRUE(leftover_temp(dir.str()));
  // list_dir and find_docs must both hide all three temporaries and show only Keep.md and
  // shared.md.
  EXPECT_EQ(list_dir(dir.str()), (std::vector<std::string>{dir / "Keep.md", note}));
  std::vector<std::string> found;
  for (auto& doc : find_docs(dir.str(), "", 100)) found.push_back(doc.name);
  EXPECT_EQ(found, (std::vector<std::string>{"Keep.md", "shared.md"}));

  // This save removes the killed save's temporary and the older-style one, but not running.
  write_text(note, "saved again", "");
  EXPECT_EQ(TempDir::read(note), "saved again");
  std::vector<std::string> temps;
  for (const auto& e : fs::directory_iterator(dir.str())) {
    if (is_temporary_name(e.path().filename().string())) temps.push_back(e.path().string());
  }
  EXPECT_EQ(temps, std::vector<std::string>{running});
}

TEST(SafeWriteTest, RetriesABusyTargetThenKeepsTheCopy) {
  TempDir dir;
  std::string target = dir.write("busy.pdf", "old");
  int calls = 0;
  // busy_until returns a rename hook that answers EBUSY until its ok_from-th call, then does the
  // real rename. With ok_from 3, calls 1 and 2 are busy and call 3 succeeds, so calls ends at 3.
  auto busy_until = [&](int ok_from) {
    return [&calls, ok_from](const std::string& from, const std::string& to) {
      return ++calls < ok_from ? EBUSY : SafeWrite::default_rename(from, to);
    };
  };
  SafeWrite write{SafeWrite::Mode::Binary, busy_until(3), 6, 1, ""};
  write(target, "after two busy tries");
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(TempDir::read(target), "after two busy tries");

  calls = 0;
  // The target is never free here. With 6 as the third argument the hook runs 6 times, then the
  // save gives up, leaves the old file and reports where the copy with the new bytes was written.
  SafeWrite stuck{SafeWrite::Mode::Binary, busy_until(100), 6, 1, ""};
  std::string err = error_of([&] { stuck(target, "new bytes"); });
  EXPECT_EQ(calls, 6);
  std::smatch m;
  ASSERT_TRUE(std::regex_match(err, m, std::regex(
      "(.*) is open in another app, so it could not be replaced\\. Close it there and save again\\. "
      "Your changes are still open here, and a copy was written to (.*\\.quillory-tmp)\\.")))
      << err;
  EXPECT_EQ(m[1].str(), target);
  EXPECT_EQ(TempDir::read(m[2].str()), "new bytes");
  EXPECT_EQ(TempDir::read(target), "after two busy tries");

  // A rename refused with EACCES gives a plain replace failure, with no copy named in the message.
  SafeWrite denied{SafeWrite::Mode::Binary, [](auto&, auto&) { return EACCES; }, 6, 1, ""};
  EXPECT_EQ(error_of([&] { denied(target, "x"); }),
            "Failed to replace " + target + ": Permission denied (os error 13)");
  // The copy left by the busy case is removed here so the last check finds no temporary.
  fs::remove(m[2].str());
  EXPECT_FALSE(leftover_temp(dir.str()));
}

TEST(SafeWriteTest, NeverWritesThroughAPlantedTemporaryName) {
  TempDir dir;
  std::string target = dir.write("t.md", "old");
  std::string victim = dir.write("victim", "untouched");
  // Plant links on the next temporary names this process would use.
  for (unsigned n = 0; n < 500; ++n) {
    std::string name = temporary_name(target, n);
    if (!fs::exists(name)) fs::create_symlink(victim, name);
  }
  write_text(target, "new", "");
  EXPECT_EQ(TempDir::read(target), "new");
  EXPECT_EQ(TempDir::read(victim), "untouched");
}

TEST(FileCommandsTest, ListsFilesSortedByBytes) {
  TempDir dir;
  for (const char* n : {"b.txt", "A.txt", "a.txt"}) dir.write(n, "x");
  fs::create_directories(dir / "sub");
  dir.write(std::string("bad\xff.txt"), "x");
  // In byte order, A.txt (0x41) comes before a.txt (0x61). The subfolder and the name with an
  // invalid UTF-8 byte are left out, and a trailing slash on the folder changes nothing.
  EXPECT_EQ(list_dir(dir.str()),
            (std::vector<std::string>{dir / "A.txt", dir / "a.txt", dir / "b.txt"}));
  EXPECT_EQ(list_dir(dir.str() + "/").front(), dir / "A.txt");
  EXPECT_EQ(error_of([&] { list_dir(dir / "none"); }),
            "Failed to read " + dir / "none" + ": No such file or directory (os error 2)");
}

TEST(FileCommandsTest, EnsureDirAndPathExists) {
  TempDir dir;
  ensure_dir(dir / "a/b/c");
  // A second ensure_dir on an existing folder succeeds, one on a regular file fails, and a
  // dangling symlink does not count as existing.
  ensure_dir(dir / "a/b/c");
  EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
  std::string file = dir.write("f", "x");
  EXPECT_EQ(error_of([&] { ensure_dir(file); }).rfind("Failed to create dir " + file + ": ", 0), 0u);
  fs::create_symlink(dir / "gone", dir / "broken");
  EXPECT_TRUE(path_exists(file));
  EXPECT_TRUE(path_exists(dir / "a"));
  EXPECT_FALSE(path_exists(dir / "broken"));
}

TEST(MoveDirFilesTest, MergesIdenticalFilesAndNumbersOthers) {
  TempDir dir;
  std::string from = dir / "Unsaved/Untitled-1", to = dir / "Files/note";
  dir.write("Unsaved/Untitled-1/img.png", "same");
  dir.write("Unsaved/Untitled-1/pic.png", "new pic");
  dir.write("Unsaved/Untitled-1/plain", "no extension");
  dir.write("Files/note/img.png", "same");
  dir.write("Files/note/pic.png", "other pic");
  dir.write("Files/note/pic-2.png", "taken");
  dir.write("Files/note/plain", "different");
  // img.png has the same bytes in both folders, so it keeps its name. pic.png clashes with pic.png
  // and pic-2.png, so it becomes pic-3.png. plain has no extension, so its number goes at the end
  // as plain-2.
  auto moved = move_dir_files(from, to);
  ASSERT_EQ(moved.size(), 3u);
  EXPECT_EQ(moved[0].from, from + "/img.png");
  EXPECT_EQ(moved[0].to, to + "/img.png");
  EXPECT_EQ(moved[1].to, to + "/pic-3.png");
  EXPECT_EQ(moved[2].to, to + "/plain-2");
  EXPECT_EQ(TempDir::read(to + "/pic-3.png"), "new pic");
  EXPECT_FALSE(fs::exists(from));  // emptied, so removed
  // A missing source folder moves nothing and returns an empty list.
  EXPECT_TRUE(move_dir_files(dir / "nowhere", to).empty());
}

TEST(MoveDirFilesTest, MovesOnlyTheNamedFiles) {
  TempDir dir;
  std::string from = dir / "Unsaved/t1", to = dir / "Files/note";
  dir.write("Unsaved/t1/used.png", "used");
  dir.write("Unsaved/t1/unused.png", "unused");
  // Only the listed names are moved. The name that climbs out with ../ stays put, and the missing
  // gone.png is skipped without an error.
  auto moved = move_dir_files(from, to, std::vector<std::string>{"used.png", "../t1/unused.png", "gone.png"});
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved[0].to, to + "/used.png");
  EXPECT_EQ(TempDir::read(from + "/unused.png"), "unused");
  EXPECT_FALSE(fs::exists(to + "/unused.png"));
}

TEST(MoveDirFilesTest, AFailureHalfWayPutsMovedFilesBack) {
  TempDir dir;
  std::string from = dir / "from", to = dir / "to";
  dir.write("from/a.png", "a");
  // Numbering this one gives a name longer than the file system allows.
  std::string long_name = std::string(251, 'x') + ".png";
  dir.write("from/" + long_name, "mine");
  dir.write("to/" + long_name, "theirs");
  // The 255-byte name clashes, and numbering it as -2 would make 257 bytes, so the move fails with
  // ENAMETOOLONG (36). a.png must then be back in from and absent from to.
  EXPECT_EQ(error_of([&] { move_dir_files(from, to); }), "File name too long (os error 36)");
  EXPECT_EQ(TempDir::read(from + "/a.png"), "a");
  EXPECT_FALSE(fs::exists(to + "/a.png"));
}

TEST(RenameFileTest, AppliesTheNameRules) {
  const std::string invalid = "Enter a valid file name without folders, or a trailing space or period.";
  const std::string reserved = "That name is reserved by Windows. Choose another name.";
  struct Case {
    std::string name;
    std::string problem;
  };
  // A name of 255 bytes is accepted and one of 256 is not. Empty and blank names, dot names, a
  // trailing space or period, the listed separator and punctuation characters, and a tab are all
  // invalid. Device names are reserved whatever their case or extension, while longer names such
  // as COM10 and console.md are allowed.
  const std::vector<Case> cases = {
      {"ok.md", ""}, {"COM10.md", ""}, {"console.md", ""}, {"Notes \xE2\x80\x94 2024.md", ""},
      {std::string(255, 'a'), ""}, {std::string(256, 'a'), invalid},
      {"", invalid}, {"   ", invalid}, {".", invalid}, {"..", invalid},
      {"a.", invalid}, {"a ", invalid}, {"a/b", invalid}, {"a\\b", invalid}, {"a:b", invalid},
      {"a*b", invalid}, {"a?b", invalid}, {"a\"b", invalid}, {"a<b", invalid}, {"a|b", invalid},
      {"tab\there", invalid},
      {"con.txt", reserved}, {"Lpt1", reserved}, {"COM\xC2\xB9.md", reserved}, {"nul", reserved},
      {"CONOUT$.log", reserved}, {"aux.tar.gz", reserved},
  };
  for (const auto& c : cases) EXPECT_EQ(file_name_problem(c.name), c.problem) << c.name;
}

TEST(RenameFileTest, RenamesWithinTheFolderWithoutReplacing) {
  TempDir dir;
  std::string note = dir.write("Note.md", "mine");
  // Renaming to the same name returns the path unchanged, while a change of case only is a real
  // rename to note.md.
  EXPECT_EQ(rename_file(note, "Note.md"), note);
  std::string lower = rename_file(note, "note.md");
  EXPECT_EQ(lower, dir / "note.md");
  EXPECT_EQ(TempDir::read(lower), "mine");
  EXPECT_FALSE(fs::exists(note));

  dir.write("other.md", "theirs");
  // An existing target is never replaced: the rename fails with EEXIST (17) and other.md keeps its
  // text. A missing source and a folder both report that the original no longer exists.
  EXPECT_EQ(error_of([&] { rename_file(lower, "other.md"); }), "File exists (os error 17)");
  EXPECT_EQ(TempDir::read(dir / "other.md"), "theirs");
  EXPECT_EQ(error_of([&] { rename_file(dir / "gone.md", "x.md"); }), "The original file no longer exists.");
  EXPECT_EQ(error_of([&] { rename_file(dir.str(), "x"); }), "The original file no longer exists.");
  EXPECT_EQ(error_of([&] { rename_file(lower, "con.md"); }), "That name is reserved by Windows. Choose another name.");
}

TEST(FileIdentityTest, SameFileThroughAnyPath) {
  TempDir dir;
  std::string a = dir.write("a.md", "x");
  std::string b = dir.write("b.md", "x");
  fs::create_hard_link(a, dir / "hard.md");
  fs::create_symlink(a, dir / "soft.md");
  auto id = file_identity(a);
  ASSERT_TRUE(id);
  // The identity is text with a fixed prefix and two upper-case hex fields of 16 and 32 digits. A
  // hard link and a symlink to a give the same identity, and a different file gives a different
  // one. A folder or a missing path gives none.
  EXPECT_TRUE(std::regex_match(*id, std::regex("win:[0-9A-F]{16}:[0-9A-F]{32}")));
  EXPECT_EQ(file_identity(dir / "hard.md"), id);
  EXPECT_EQ(file_identity(dir / "soft.md"), id);
  EXPECT_EQ(file_identity(dir / "sub/../a.md"), std::nullopt);  // no such folder
  EXPECT_NE(file_identity(b), id);
  EXPECT_EQ(file_identity(dir.str()), std::nullopt);
  EXPECT_EQ(file_identity(dir / "missing"), std::nullopt);
}

TEST(AssetsRootTest, AlwaysInTheDataFolder) {
  TempDir dir;
  // assets_root creates the assets folder inside the data folder and returns its path. An empty
  // data folder and a data path that is a file both fail.
  EXPECT_EQ(assets_root(dir / "data"), dir / "data/assets");
  EXPECT_TRUE(fs::is_directory(dir / "data/assets"));
  EXPECT_EQ(error_of([&] { assets_root(""); }), "The per-user data folder is unknown.");
  std::string blocker = dir.write("file", "x");
  EXPECT_EQ(error_of([&] { assets_root(blocker); }), "Not a directory (os error 20)");
}

TEST(InkSidecarTest, TouchesOnlySidecarsAndKeptCopies) {
  TempDir dir;
  std::string sidecar = dir.write("n.ink.json", "old");
  dir.write("n.ink.json.tmp", "new");
  // commit_session_ink moves n.ink.json.tmp over the sidecar. A second commit finds no .tmp, fails
  // with ENOENT and leaves the sidecar as it was.
  commit_session_ink(sidecar);
  EXPECT_EQ(TempDir::read(sidecar), "new");
  EXPECT_FALSE(fs::exists(sidecar + ".tmp"));
  EXPECT_EQ(error_of([&] { commit_session_ink(sidecar); }),
            "Failed to commit " + sidecar + ": No such file or directory (os error 2)");
  EXPECT_EQ(TempDir::read(sidecar), "new");

  std::string md = dir.write("n.md", "x");
  std::string kept = dir.write("pdf-sources/abc.pdf", "%PDF");
  std::string upper = dir.write("pdf-sources/abc.PDF", "%PDF");
  std::string wrong_folder = dir.write("PDF-Sources/abc.pdf", "%PDF");
  // commit_session_ink checks the name before the path, so relative.md is not a sidecar while
  // relative.ink.json is an unsafe path. remove_pdf_source checks the path first. A kept PDF copy
  // must end in lower-case .pdf inside a folder named exactly pdf-sources.
  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
      {[&] { commit_session_ink(sidecar + ".tmp"); }, "Not an ink sidecar"},
      {[&] { commit_session_ink("relative.md"); }, "Not an ink sidecar"},
      {[&] { commit_session_ink("relative.ink.json"); }, "Refusing unsafe path: relative.ink.json"},
      {[&] { remove_ink_sidecar(md); }, "Not an ink sidecar"},
      {[&] { remove_ink_sidecar("rel.md"); }, "Not an ink sidecar"},
      {[&] { remove_pdf_source("rel.md"); }, "Refusing unsafe path: rel.md"},
      {[&] { remove_pdf_source(upper); }, "Not a kept PDF copy"},
      {[&] { remove_pdf_source(wrong_folder); }, "Not a kept PDF copy"},
      {[&] { remove_pdf_source(md); }, "Not a kept PDF copy"},
  };
  for (const auto& [call, expected] : cases) EXPECT_EQ(error_of(call), expected);
  EXPECT_TRUE(fs::exists(md) && fs::exists(upper) && fs::exists(wrong_folder));

  // Removing twice succeeds. The .tmp form of a sidecar is accepted too, and the same holds for a
  // kept PDF copy.
  remove_ink_sidecar(sidecar);
  remove_ink_sidecar(sidecar);  // already gone: fine
  dir.write("n.ink.json.tmp", "x");
  remove_ink_sidecar(sidecar + ".tmp");
  remove_pdf_source(kept);
  remove_pdf_source(kept);
  EXPECT_FALSE(fs::exists(sidecar) || fs::exists(sidecar + ".tmp") || fs::exists(kept));
}

}  // namespace
