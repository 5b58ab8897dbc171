/*
 * Tests single-instance handover by running a probe program as real child processes inside a
 * private temporary folder. The first instance prints "primary". A later one prints "handed-over",
 * and its working directory and arguments then reach the primary, which prints them as one JSON
 * line. Child forks, sends the child's standard output into a pipe, changes directory and execs;
 * line reads the output back one line at a time, and wait reaps the child. Further cases cover a
 * leftover socket that nobody listens on, the permissions of the runtime folder, and the handover
 * wire encoding.
 */
#include "app/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <nlohmann/json.hpp>

using namespace quillory;
namespace fs = std::filesystem;

namespace {

// A child process with its standard output on a pipe.
struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;

  // args[0] must be the program's full path, because execv does not search PATH. In the child,
  // exit code 3 means chdir failed and 127 means execv returned.
  static Child start(const std::vector<std::string>& args, const fs::path& cwd) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe");
    Child c;
    c.pid = ::fork();
    if (c.pid == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      if (::chdir(cwd.c_str()) != 0) ::_exit(3);
      std::vector<char*> argv;
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    // The parent has already closed its copy of the write end, so reads reach end of file once the
    // child's copies are closed.
    c.out = ::fdopen(fds[0], "r");
    return c;
  }
  // Returns one line without its newline, or "<eof>" when nothing is left. A line longer than 8191
  // bytes comes back in several pieces.
  std::string line() {
    char buf[8192];
    if (std::fgets(buf, sizeof buf, out) == nullptr) return "<eof>";
    std::string s(buf);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
  }
  // Reaps the child and closes the pipe. Returns the exit code, or -1 when the child did not exit
  // normally, for example when a signal ended it.
  int wait() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (out) std::fclose(out);
    out = nullptr;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The name carries the test process id, and the folder gets mode 0700 before the probe uses
    // it.
    dir = fs::temp_directory_path() / ("qy-si-" + std::to_string(::getpid()));
    fs::create_directories(dir / "work");
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(SingleInstanceTest, SecondProcessHandsItsArgumentsAndDirectoryOver) {
  Child primary = Child::start({PROBE_PATH, dir.string()}, dir);
  ASSERT_EQ(primary.line(), "primary");

  // The second instance runs from another directory and passes three extra arguments, the last one
  // a raw byte. The test checks the argument count of four and the two middle arguments.
  Child second = Child::start({PROBE_PATH, dir.string(), "--flag", "note.md", "\xff"}, dir / "work");
  EXPECT_EQ(second.line(), "handed-over");
  EXPECT_EQ(second.wait(), 0);

  // The primary prints the received handover as a single JSON line.
  auto got = nlohmann::json::parse(primary.line());
  EXPECT_EQ(got["cwd"], (dir / "work").string());
  ASSERT_EQ(got["argv"].size(), 4u);
  EXPECT_EQ(got["argv"][1], "--flag");
  EXPECT_EQ(got["argv"][2], "note.md");
  EXPECT_EQ(primary.wait(), 0);
}

TEST_F(SingleInstanceTest, AStaleSocketFromADeadInstanceIsReplaced) {
  // Creates what a dead instance leaves behind: a socket file that was bound but never listened
  // on, so connecting to it fails.
  int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = (dir / "instance.sock").string();
  std::strcpy(addr.sun_path, path.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);  // left behind, nobody listening

  Child primary = Child::start({PROBE_PATH, dir.string()}, dir);
  EXPECT_EQ(primary.line(), "primary");
  Child second = Child::start({PROBE_PATH, dir.string(), "x"}, dir);
  EXPECT_EQ(second.line(), "handed-over");
  second.wait();
  // Reads and discards the primary's handover line.
  primary.line();
  EXPECT_EQ(primary.wait(), 0);
}

TEST_F(SingleInstanceTest, RuntimeFolderIsPrivate) {
  ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  // default_folder must create the folder with mode 0700. Once its permissions are opened to
  // everyone, default_folder must throw.
  std::string folder = SingleInstance::default_folder("app.test");
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  fs::permissions(folder, fs::perms::all, fs::perm_options::replace);
  EXPECT_THROW(SingleInstance::default_folder("app.test"), std::runtime_error);
}

TEST(HandoverCodingTest, RoundTripsAndRejectsDamage) {
  // An empty argument, one with a space and one holding a NUL byte must all come back intact and
  // in order.
  Handover h{"/home/u", {"quillory", "", "a b", std::string("\xff\x00z", 3)}};
  std::string wire = encode_handover(h);
  auto back = decode_handover(wire);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->cwd, h.cwd);
  EXPECT_EQ(back->argv, h.argv);
  // Dropping one byte, adding one, or a short message after the same leading tag must each fail
  // decoding.
  EXPECT_FALSE(decode_handover(wire.substr(0, wire.size() - 1)));
  EXPECT_FALSE(decode_handover(wire + "x"));
  EXPECT_FALSE(decode_handover("QYH1\xff\xff\xff\xff"));
}

}  // namespace
