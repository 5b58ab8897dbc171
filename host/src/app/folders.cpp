/*
 * Finds the per-user folders from the XDG variables and guards changes to entries of the
 * configuration folder. set_aside and remove_session_text pass require_safe_path and then check,
 * through normal and directly_in, that the path sits right inside the folder they serve. set_aside
 * then tries move_no_replace or copy_exclusive under names numbered by aside_name until one is
 * free. make_private_folder creates a folder for the owner alone, or narrows an existing one to
 * the owner.
 */
#include "app/folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "commands/reply.h"
#include "files/os_error.h"
#include "files/path_safety.h"

namespace quillory {

namespace {

std::string home() {
  // HOME counts only when it is absolute; after it come the password database, then /tmp.
  if (const char* h = std::getenv("HOME"); h && *h == '/') return h;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

std::string base(const char* variable, const char* fallback) {
  if (const char* v = std::getenv(variable); v && *v == '/') return v;
  return home() + fallback;
}

constexpr const char* kTextsFolder = "session-texts";

std::string stamp() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char out[32];
  std::strftime(out, sizeof out, "%Y%m%d-%H%M%S", &local);
  return out;
}

// "session.json" → "session.unreadable-<stamp>-<n>.json"; "session-texts" → "session-texts.unreadable-<stamp>-<n>".
std::string aside_name(const std::string& name, const std::string& when, int n) {
  const std::string json = ".json";
  // Something must come before ".json", so a bare ".json" gets its marker after the whole name.
  bool is_json = name.size() > json.size() && name.compare(name.size() - json.size(), json.size(), json) == 0;
  std::string stem = is_json ? name.substr(0, name.size() - json.size()) : name;
  return stem + ".unreadable-" + when + "-" + std::to_string(n) + (is_json ? json : "");
}

// Renames without replacing; 0 or an errno value.
int move_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  // EINVAL or ENOSYS means the kernel or the file system lacks RENAME_NOREPLACE; any other error
  // is final.
  if (error != EINVAL && error != ENOSYS) return error;
  struct stat st {};
  // In the fallback, any existing target, even a dangling link, counts as taken.
  if (::lstat(to.c_str(), &st) == 0) return EEXIST;
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// Copies the file's bytes to a new file at `to`, created exclusively; 0 or an errno value.
int copy_exclusive(const std::string& from, const std::string& to) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  // O_EXCL turns an existing target into EEXIST, which set_aside takes as the cue to try the next
  // number. O_NOFOLLOW refuses a link in that place.
  int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (out < 0) {
    int error = errno;
    ::close(in);
    return error;
  }
  int error = 0;
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    // Loops because write may accept only part of the chunk; a zero-byte write counts as EIO.
    for (ssize_t done = 0; done < n && error == 0;) {
      ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) error = w < 0 ? errno : EIO;
      else done += w;
    }
    if (error != 0) break;
  }
  // Synced and closed before success is reported; on any error the partial target is unlinked.
  if (error == 0 && ::fsync(out) != 0) error = errno;
  if (::close(out) != 0 && error == 0) error = errno;
  ::close(in);
  if (error != 0) ::unlink(to.c_str());
  return error;
}

// The path without "." and ".." segments, repeated or trailing separators.
std::string normal(const std::string& path) {
  std::string out = std::filesystem::path(path).lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

bool directly_in(const std::string& path, const std::string& folder) {
  // Both sides are normalised, and an empty folder matches nothing.
  return !folder.empty() && normal(parent_of(normal(path))) == normal(folder);
}

}  // namespace

Folders Folders::from_environment() {
  return Folders{base("XDG_CONFIG_HOME", "/.config") + "/" + kAppId,
                 base("XDG_DATA_HOME", "/.local/share") + "/" + kAppId,
                 base("XDG_CACHE_HOME", "/.cache") + "/" + kAppId};
}

bool Folders::in_config(const std::string& path) const {
  std::string folder = normal(config);
  std::string inner = normal(path);
  // The character after the prefix must be '/', so neither the folder itself nor a sibling such as
  // "<config>2/x" counts as inside.
  return !config.empty() && inner.size() > folder.size() && inner.compare(0, folder.size(), folder) == 0 &&
         inner[folder.size()] == '/';
}

void make_private_folder(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(parent_of(path), ec);
  // Returns here only for a new folder. Otherwise an existing folder owned by this user, seen
  // through lstat, loses its group and other bits and keeps the owner's.
  if (::mkdir(path.c_str(), 0700) == 0) return;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
      (st.st_mode & 077) != 0) {
    ::chmod(path.c_str(), st.st_mode & 07700);
  }
}

std::string set_aside(const Folders& folders, const std::string& path, bool copy) {
  require_safe_path(path);
  if (!directly_in(path, folders.config)) throw CommandError("Not an entry of the configuration folder");
  std::string name = file_name_of(path);
  struct stat st {};
  // lstat, so a symlink is set aside itself rather than its target.
  if (::lstat(path.c_str(), &st) != 0) throw CommandError("Failed to keep " + path + " aside: " + os_reason(errno));
  if (copy && !S_ISREG(st.st_mode)) throw CommandError("Only a file can be copied aside");
  const std::string when = stamp();
  for (int n = 1; n <= 1000; ++n) {
    std::string target = join_path(folders.config, aside_name(name, when, n));
    int error = copy ? copy_exclusive(path, target) : move_no_replace(path, target);
    if (error == 0) return target;
    // EEXIST moves on to the next n. After 1000 taken names, the error thrown is EEXIST as well.
    if (error != EEXIST) throw CommandError("Failed to keep " + path + " aside: " + os_reason(error));
  }
  throw CommandError("Failed to keep " + path + " aside: " + os_reason(EEXIST));
}

void remove_session_text(const Folders& folders, const std::string& path) {
  require_safe_path(path);
  std::string folder = join_path(folders.config, kTextsFolder);
  std::string name = file_name_of(path);
  if (!directly_in(path, folder) || name.size() <= 5 || name.compare(name.size() - 5, 5, ".json") != 0) {
    throw CommandError("Not a session text file");
  }
  // ENOENT is ignored, so removing an absent file succeeds.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    throw CommandError("Failed to remove " + path + ": " + os_reason(errno));
  }
}

}  // namespace quillory
