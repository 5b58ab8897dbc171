#include "files/safe_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <thread>

#include "commands/reply.h"
#include "files/os_error.h"
#include "files/path_safety.h"

namespace quillory {

namespace {

std::atomic<unsigned> temp_counter{0};
std::atomic<unsigned> backup_counter{0};

constexpr std::string_view kTempSuffix = ".quillory-tmp";
constexpr std::size_t kBackupNameBytes = 64;

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ends_with(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// FNV-1a of the target's name, as 16 hex digits: ties a temporary to its
// target without repeating the target's (possibly very long) name.
std::string name_hash(std::string_view name) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

// Follows a chain of symbolic links to the file they finally name.
std::string resolve_links(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::error_code ec;
    auto target = std::filesystem::read_symlink(current, ec);
    if (ec) return current;
    current = target.is_absolute() ? target.string() : join_path(parent_of(current), target.string());
  }
  return current;
}

void create_parent(const std::string& path) {
  std::string parent = parent_of(path);
  if (parent.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(parent, ec);
  if (ec) throw CommandError("Failed to create dir: " + os_reason(ec.value()));
}

// Writes all bytes at the given offset onwards; 0 or an errno value.
int write_all(int fd, std::string_view bytes, off_t offset = -1) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = offset < 0 ? ::write(fd, bytes.data() + done, bytes.size() - done)
                           : ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                      offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 && errno != 0 ? errno : EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Makes `to` hold exactly the bytes of `from`, flushed; 0 or an errno value.
int copy_whole(int from, int to) {
  char buffer[1 << 16];
  off_t offset = 0;
  for (;;) {
    ssize_t n = ::pread(from, buffer, sizeof buffer, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    if (int error = write_all(to, std::string_view(buffer, static_cast<std::size_t>(n)), offset)) {
      return error;
    }
    offset += n;
  }
  if (::ftruncate(to, offset) != 0) return errno;
  return ::fsync(to) == 0 ? 0 : errno;
}

void sync_folder(const std::string& path) {
  std::string parent = parent_of(path);
  int fd = ::open(parent.empty() ? "." : parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

bool is_busy(int error) { return error == EBUSY || error == ETXTBSY; }

// The permission bits a newly created file gets: 0666 less the umask. The
// kernel reports the umask here; reading it by setting it would race with
// other threads creating files.
mode_t new_file_mode() {
  mode_t mask = 022;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (starts_with(line, "Umask:")) {
      mask = static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
      break;
    }
  }
  return 0666 & ~mask;
}

// The owner of a temporary, from its "<pid>-<counter>.quillory-tmp" tail.
pid_t temporary_owner(std::string_view tail) {
  auto dash = tail.find('-');
  auto digits = [](std::string_view s) {
    return !s.empty() && s.size() <= 10 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (dash == std::string_view::npos || !ends_with(tail, kTempSuffix)) return 0;
  std::string_view pid = tail.substr(0, dash);
  std::string_view counter = tail.substr(dash + 1, tail.size() - dash - 1 - kTempSuffix.size());
  if (!digits(pid) || !digits(counter)) return 0;
  long long value = std::stoll(std::string(pid));
  return value <= std::numeric_limits<pid_t>::max() ? static_cast<pid_t>(value) : 0;
}

bool process_alive(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// Removes the temporaries of this target whose writing process has ended:
// what a killed save left behind. Names of earlier versions, the target's
// own name plus the tail, count too.
void remove_stale_temporaries(const std::string& target) {
  std::string name = file_name_of(target);
  std::string short_prefix = "." + name_hash(name) + ".";
  std::string long_prefix = name + ".";
  DIR* dir = ::opendir(parent_of(target).c_str());
  if (dir == nullptr) return;
  while (dirent* e = ::readdir(dir)) {
    std::string_view entry = e->d_name;
    if (!ends_with(entry, kTempSuffix)) continue;
    std::string_view tail;
    if (starts_with(entry, short_prefix))
      tail = entry.substr(short_prefix.size());
    else if (starts_with(entry, long_prefix))
      tail = entry.substr(long_prefix.size());
    else
      continue;
    pid_t owner = temporary_owner(tail);
    if (owner > 0 && !process_alive(owner)) ::unlinkat(::dirfd(dir), e->d_name, 0);
  }
  ::closedir(dir);
}

// The start of a name, cut at a character boundary: enough for a person
// to recognise which note a backup belongs to.
std::string name_start(const std::string& name) {
  if (name.size() <= kBackupNameBytes) return name;
  std::size_t end = kBackupNameBytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return name.substr(0, end);
}

// A flushed copy of the open file's bytes, readable by the user only.
std::string keep_backup(int source, const std::string& target, const std::string& folder,
                        int& error) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = ec.value();
    return {};
  }
  ::chmod(folder.c_str(), 0700);
  std::string backup = join_path(folder, std::to_string(::getpid()) + "-" +
                                             std::to_string(backup_counter.fetch_add(1)) + "-" +
                                             name_start(file_name_of(target)));
  int fd = ::open(backup.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    error = errno;
    return {};
  }
  error = copy_whole(source, fd);
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(backup.c_str());
    return {};
  }
  sync_folder(backup);
  return backup;
}

}  // namespace

std::string temporary_name(const std::string& target, unsigned counter) {
  return join_path(parent_of(target), "." + name_hash(file_name_of(target)) + "." +
                                          std::to_string(::getpid()) + "-" +
                                          std::to_string(counter) + std::string(kTempSuffix));
}

bool is_temporary_name(std::string_view name) { return ends_with(name, kTempSuffix); }

int SafeWrite::default_rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void SafeWrite::write_in_place(const std::string& path, const std::string& target,
                               std::string_view bytes) const {
  auto fail = [&](int error) {
    throw CommandError("Failed to write " + path + ": " + os_reason(error));
  };
  int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) fail(errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw CommandError("Failed to write " + path + ": not a regular file");
  }
  int error = 0;
  std::string backup = keep_backup(fd, target, backup_folder, error);
  if (backup.empty()) {
    ::close(fd);
    fail(error);
  }
  error = write_all(fd, bytes, 0);
  if (error == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (error == 0) {
    ::close(fd);
    ::unlink(backup.c_str());
    return;
  }
  // Put the old bytes back; should even that fail, the backup stays and the
  // message says where.
  int restored = -1;
  if (int backup_fd = ::open(backup.c_str(), O_RDONLY | O_CLOEXEC); backup_fd >= 0) {
    restored = copy_whole(backup_fd, fd);
    ::close(backup_fd);
  }
  ::close(fd);
  if (restored == 0) {
    ::unlink(backup.c_str());
    fail(error);
  }
  throw CommandError("Failed to write " + path + ": " + os_reason(error) +
                     ". The previous content is kept in " + backup + ".");
}

void SafeWrite::operator()(const std::string& path, std::string_view bytes) const {
  require_safe_path(path);
  create_parent(path);
  const std::string target = resolve_links(path);
  auto fail_write = [&](int error) {
    throw CommandError("Failed to write " + path + ": " + os_reason(error));
  };

  struct stat existing {};
  bool has_target = ::stat(target.c_str(), &existing) == 0;
  if (has_target && S_ISDIR(existing.st_mode)) fail_write(EISDIR);
  // A FIFO or a device must not turn into a regular file.
  if (has_target && !S_ISREG(existing.st_mode)) {
    throw CommandError("Failed to write " + path + ": not a regular file");
  }
  bool can_write_in_place = has_target && !backup_folder.empty();
  // Every name of a hard-linked file must show the saved text.
  if (can_write_in_place && existing.st_nlink > 1) {
    write_in_place(path, target, bytes);
    remove_stale_temporaries(target);
    return;
  }

  // A fresh name each time: a kept copy from an earlier save is never reused.
  std::string temp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 1000; ++tries) {
    temp = temporary_name(target, temp_counter.fetch_add(1));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno == EEXIST) continue;
    int error = errno;
    // A folder the user may not write to can still hold a file they may.
    if ((error == EACCES || error == EPERM) && can_write_in_place &&
        ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0) {
      return write_in_place(path, target, bytes);
    }
    fail_write(error);
  }
  if (fd < 0) fail_write(EEXIST);

  int error = write_all(fd, bytes);
  // The user's permission bits only once the bytes are complete.
  mode_t bits = owner_only ? 0600 : has_target ? existing.st_mode & 07777 : new_file_mode();
  if (error == 0 && ::fchmod(fd, bits) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    fail_write(error);
  }

  int tries = mode == Mode::Binary ? attempts : 1;
  for (int attempt = 1; attempt <= tries; ++attempt) {
    error = rename(temp, target);
    if (error == 0) {
      sync_folder(target);
      remove_stale_temporaries(target);
      return;
    }
    if (mode == Mode::Text || !is_busy(error)) break;
    if (attempt < tries) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
  }
  if (mode == Mode::Binary && is_busy(error)) {
    // The user's bytes stay on disk; the message says where.
    throw CommandError(path + " is open in another app, so it could not be replaced. Close it there "
                       "and save again. Your changes are still open here, and a copy was written to " +
                       temp + ".");
  }
  ::unlink(temp.c_str());
  if (mode == Mode::Text) fail_write(error);
  throw CommandError("Failed to replace " + path + ": " + os_reason(error));
}

}  // namespace quillory
