/*
 * Implements the document UI's file operations: capped whole-file reads, writes handed to
 * SafeWrite, listing and creating folders, moving a folder's files with rollback, renaming, and an
 * identity string taken from metadata. read_file is shared by read_text, read_binary and
 * same_bytes, so the size cap and the regular-file checks apply to all three. Moves and renames go
 * through rename_no_replace, so an existing file is not overwritten by them, and numbered_name
 * picks a free name when a different file is in the way. Failures surface as CommandError texts,
 * mostly built from os_reason.
 */
#include "files/file_commands.h"

#include <dirent.h>
#include <fcntl.h>
#include <glib.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "app/launch_path.h"
#include "commands/reply.h"
#include "files/os_error.h"
#include "files/path_safety.h"
#include "files/safe_write.h"

namespace quillory {

namespace {

[[noreturn]] void fail_read(const std::string& path, const std::string& reason) {
  throw CommandError("Failed to read " + path + ": " + reason);
}

// Reads a whole regular file, never more than the cap + 1 bytes.
template <typename Buffer>
Buffer read_file(const std::string& path) {
  require_safe_path(path);
  struct stat st {};
  // The size is checked before opening, so an oversized file is refused without reading; the path
  // can change before open, so the descriptor is checked again below.
  if (::stat(path.c_str(), &st) != 0) fail_read(path, os_reason(errno));
  if (S_ISDIR(st.st_mode)) fail_read(path, os_reason(EISDIR));
  // FIFOs, devices and /proc files report no real size; only files are read.
  if (!S_ISREG(st.st_mode)) fail_read(path, "not a regular file");
  auto too_large = [&] { return CommandError(path + " is too large to open (64 MB limit)."); };
  if (static_cast<std::uint64_t>(st.st_size) > kMaxReadBytes) throw too_large();

  // O_NONBLOCK keeps open from waiting if the path now names a FIFO; the fstat check below then
  // refuses it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) fail_read(path, os_reason(errno));
  struct stat opened {};
  struct statfs fs {};
  // Kernel files claim to be regular files of size 0; they are not documents.
  bool kernel_file = ::fstatfs(fd, &fs) == 0 && (fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC);
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || kernel_file) {
    ::close(fd);
    fail_read(path, "not a regular file");
  }
  Buffer bytes;
  // One byte beyond the reported size is allotted so that growth shows up as a full buffer: a
  // 10-byte file gets 11 bytes, read returns 10 then 0, and the buffer is trimmed to 10.
  bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(opened.st_size, kMaxReadBytes)) + 1);
  std::size_t done = 0;
  for (;;) {
    // A full buffer means the file outgrew its reported size; the buffer is doubled plus 4096
    // bytes, never past the cap plus one, and once more than the cap has been read the loop stops.
    if (done == bytes.size()) {
      if (done > kMaxReadBytes) break;
      bytes.resize(std::min<std::size_t>(bytes.size() * 2 + 4096, kMaxReadBytes + 1));
    }
    ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int error = errno;
      ::close(fd);
      fail_read(path, os_reason(error));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (done > kMaxReadBytes) throw too_large();  // the file grew after its size was read
  bytes.resize(done);
  return bytes;
}

// stat follows symbolic links, so a link to a regular file counts as one.
bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// lstat, so a dangling symbolic link still counts as taken and numbered_name moves past it.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

// Entry names of a folder in byte order, leaving out names that are not
// valid text (a lossy conversion would name another file).
std::optional<std::vector<std::string>> entry_names(const std::string& folder, int& error) {
  // On failure the errno value goes to `error` and the result is empty, so each caller chooses its
  // own message.
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    error = errno;
    return std::nullopt;
  }
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!is_valid_utf8(name)) continue;
    names.push_back(std::move(name));
  }
  ::closedir(dir);
  // readdir returns names in no set order; sorting makes listings and the move order repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

bool same_bytes(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  // Different sizes answer without reading; files over the read cap count as different rather than
  // being read.
  if (sa.st_size != sb.st_size || static_cast<std::uint64_t>(sa.st_size) > kMaxReadBytes) return false;
  try {
    return read_file<std::string>(a) == read_file<std::string>(b);
  } catch (const CommandError&) {
    return false;  // an unreadable file counts as different
  }
}

// Renames without replacing an existing file; 0 or an errno value.
int rename_no_replace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  int error = errno;
  // Only EINVAL and ENOSYS, the answers for an unsupported flag, fall through; EEXIST and every
  // other error are returned as they are.
  if (error != EINVAL && error != ENOSYS) return error;
  // File systems without the flag: link then unlink never replaces either.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  ::unlink(from.c_str());
  return 0;
}

// Example: for photo.png it tries photo-2.png, photo-3.png and so on until a name is free; a name
// without a dot gets the number at its end, as README-2.
std::string numbered_name(const std::string& destination) {
  std::string folder = parent_of(destination);
  std::string name = file_name_of(destination);
  auto dot = name.find_last_of('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string extension = dot == std::string::npos ? "" : name.substr(dot);
  for (unsigned n = 2;; ++n) {
    std::string candidate = join_path(folder, stem + "-" + std::to_string(n) + extension);
    if (!exists(candidate)) return candidate;
  }
}

}  // namespace

std::string read_text(const std::string& path) {
  std::string text = read_file<std::string>(path);
  if (!is_valid_utf8(text)) fail_read(path, "stream did not contain valid UTF-8");
  return text;
}

std::vector<std::uint8_t> read_binary(const std::string& path) {
  return read_file<std::vector<std::uint8_t>>(path);
}

namespace {

SafeWrite safe_write(SafeWrite::Mode mode, const std::string& data_folder, bool owner_only) {
  SafeWrite write;
  write.mode = mode;
  write.owner_only = owner_only;
  // A backup folder is set only when the data folder is known.
  if (!data_folder.empty()) write.backup_folder = join_path(data_folder, "save-backups");
  return write;
}

}  // namespace

void write_text(const std::string& path, std::string_view content, const std::string& data_folder,
                bool owner_only) {
  safe_write(SafeWrite::Mode::Text, data_folder, owner_only)(path, content);
}

void write_binary(const std::string& path, std::string_view data, const std::string& data_folder,
                  bool owner_only) {
  safe_write(SafeWrite::Mode::Binary, data_folder, owner_only)(path, data);
}

bool path_exists(const std::string& path) {
  struct stat st {};
  // An unsafe path reads as missing instead of throwing.
  return is_safe_path(path) && ::stat(path.c_str(), &st) == 0;
}

void ensure_dir(const std::string& path) {
  require_safe_path(path);
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  // A path that exists but is not a folder is reported as ENOTDIR.
  if (!ec && !std::filesystem::is_directory(path, ec)) ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) throw CommandError("Failed to create dir " + path + ": " + os_reason(ec.value()));
}

std::vector<std::string> list_dir(const std::string& path) {
  require_safe_path(path);
  int error = 0;
  auto names = entry_names(path, error);
  if (!names) fail_read(path, os_reason(error));
  std::vector<std::string> files;
  for (const auto& name : *names) {
    if (is_temporary_name(name)) continue;  // a save in progress, or one a crash cut short
    std::string full = join_path(path, name);
    // Entries are returned as full paths; symbolic links to regular files are kept, folders and
    // other kinds are not.
    if (is_regular_file(full)) files.push_back(std::move(full));
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<MovedFile> move_dir_files(const std::string& from, const std::string& to,
                                      const std::optional<std::vector<std::string>>& only) {
  require_safe_path(from);
  require_safe_path(to);
  struct stat st {};
  // A missing or non-folder source moves nothing and is not an error.
  if (::stat(from.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};
  std::error_code ec;
  std::filesystem::create_directories(to, ec);
  if (ec) throw CommandError(os_reason(ec.value()));
  int error = 0;
  auto names = entry_names(from, error);
  if (!names) throw CommandError(os_reason(error));

  std::vector<MovedFile> moved;
  std::vector<bool> merged;  // true where the source was an identical copy, now deleted
  for (const auto& name : *names) {
    if (only && std::find(only->begin(), only->end(), name) == only->end()) continue;
    std::string source = join_path(from, name);
    if (!is_regular_file(source)) continue;
    std::string destination = join_path(to, name);
    // An identical file already at the destination absorbs the source, which is deleted; a
    // different one sends the source to a numbered name instead.
    if (exists(destination)) {
      if (same_bytes(source, destination)) {
        ::unlink(source.c_str());
        moved.push_back({source, destination});
        merged.push_back(true);
        continue;
      }
      destination = numbered_name(destination);
    }
    if (int failure = rename_no_replace(source, destination); failure != 0) {
      // Put back what was moved, so no image is left where the document's
      // links will never point.
      for (std::size_t i = moved.size(); i-- > 0;) {
        // Undone newest first: a merged source was deleted, so it is copied back from its
        // destination, while a renamed one is renamed back.
        if (merged[i]) {
          std::error_code copy_error;
          std::filesystem::copy_file(moved[i].to, moved[i].from, copy_error);
        } else {
          rename_no_replace(moved[i].to, moved[i].from);
        }
      }
      throw CommandError(os_reason(failure));
    }
    moved.push_back({source, destination});
    merged.push_back(false);
  }
  ::rmdir(from.c_str());  // only succeeds when nothing is left
  return moved;
}

std::string rename_file(const std::string& path, const std::string& name) {
  // The name is checked before the path, so an unacceptable name is reported even when the file is
  // gone.
  if (std::string problem = file_name_problem(name); !problem.empty()) throw CommandError(problem);
  require_safe_path(path);
  if (!is_regular_file(path)) throw CommandError("The original file no longer exists.");
  std::string parent = parent_of(path);
  if (parent.empty()) throw CommandError("The file has no parent directory.");
  std::string target = join_path(parent, name);
  // Renaming to the current name returns at once without touching the file.
  if (target == path || std::filesystem::path(target) == std::filesystem::path(path)) return path;
  int error = rename_no_replace(path, target);
  if (error == EEXIST) {
    // On a case-insensitive file system a case-only rename finds "itself".
    struct stat a {}, b {};
    // Matching device and inode mean the target is this same file, so a plain rename applies the
    // new spelling; any other EEXIST is thrown below.
    if (::stat(path.c_str(), &a) == 0 && ::stat(target.c_str(), &b) == 0 && a.st_dev == b.st_dev &&
        a.st_ino == b.st_ino && ::rename(path.c_str(), target.c_str()) == 0) {
      return target;
    }
  }
  if (error != 0) throw CommandError(os_reason(error));
  return target;
}

std::optional<std::string> file_identity(const std::string& path) {
  if (!is_safe_path(path)) return std::nullopt;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino == 0) return std::nullopt;
  // Room for the prefix, 16 device digits, the colon, 32 id digits and the terminator.
  char out[4 + 16 + 1 + 32 + 1];
  auto dev = static_cast<unsigned long long>(st.st_dev);
  auto ino = static_cast<unsigned long long>(st.st_ino);
  int n = std::snprintf(out, sizeof out, "win:%016llX:", dev);
  // The 128-bit id as its bytes lie in memory: the inode little-endian, then zeros.
  for (int i = 0; i < 16; ++i) {
    // Example: inode 0x1234 gives the bytes 34 12 followed by fourteen zero bytes, written as
    // "3412" and 28 zeros.
    unsigned byte = i < 8 ? static_cast<unsigned>((ino >> (8 * i)) & 0xFF) : 0;
    n += std::snprintf(out + n, sizeof out - static_cast<std::size_t>(n), "%02X", byte);
  }
  return std::string(out, static_cast<std::size_t>(n));
}

std::string assets_root(const std::string& data_folder) {
  // Without a known data folder there is nowhere for assets, so the call fails.
  if (data_folder.empty()) throw CommandError("The per-user data folder is unknown.");
  std::string folder = join_path(data_folder, "assets");
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw CommandError(os_reason(ec.value()));
  return folder;
}

}  // namespace quillory
