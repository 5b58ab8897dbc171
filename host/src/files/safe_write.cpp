#include "files/safe_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "commands/reply.h"
#include "files/os_error.h"
#include "files/path_safety.h"

namespace quillory {

namespace {

std::atomic<unsigned> temp_counter{0};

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

bool write_all(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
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

}  // namespace

std::string temporary_name(const std::string& target, unsigned counter) {
  return target + "." + std::to_string(::getpid()) + "-" + std::to_string(counter) + ".quillory-tmp";
}

int SafeWrite::default_rename(const std::string& from, const std::string& to) {
  return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

void SafeWrite::operator()(const std::string& path, std::string_view bytes) const {
  require_safe_path(path);
  create_parent(path);
  const std::string target = resolve_links(path);
  auto fail_write = [&](int error) {
    throw CommandError("Failed to write " + path + ": " + os_reason(error));
  };

  struct stat existing {};
  bool has_target = ::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);

  // A fresh name each time: a kept copy from an earlier save is never reused.
  std::string temp;
  int fd = -1;
  for (int tries = 0; fd < 0 && tries < 1000; ++tries) {
    temp = temporary_name(target, temp_counter.fetch_add(1));
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, owner_only ? 0600 : 0666);
    if (fd < 0 && errno != EEXIST) fail_write(errno);
  }
  if (fd < 0) fail_write(EEXIST);

  int error = 0;
  if (!write_all(fd, bytes)) error = errno != 0 ? errno : EIO;
  if (error == 0 && has_target && !owner_only && ::fchmod(fd, existing.st_mode & 07777) != 0) error = errno;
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
