#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillory {

// Whole-file reads are capped so an accidentally opened huge file cannot
// exhaust memory: exactly this many bytes may be read, one more is refused.
constexpr std::uint64_t kMaxReadBytes = std::uint64_t{64} << 20;

// The document UI's access to files. Every function checks its paths and
// throws CommandError with the exact error texts the UI shows.
std::string read_text(const std::string& path);
std::vector<std::uint8_t> read_binary(const std::string& path);
// Both replace the file safely (see SafeWrite); a file written in place
// has its old bytes backed up under the per-user data folder meanwhile.
// `owner_only`: the written file is readable by its owner alone (0600).
void write_text(const std::string& path, std::string_view content, const std::string& data_folder,
                bool owner_only = false);
void write_binary(const std::string& path, std::string_view data, const std::string& data_folder,
                  bool owner_only = false);
bool path_exists(const std::string& path);
void ensure_dir(const std::string& path);
std::vector<std::string> list_dir(const std::string& path);

struct MovedFile {
  std::string from;
  std::string to;
};
// Moves the regular files of `from` into `to`; with `only`, just the files of
// those names (other names, and names that are not plain file names, are skipped).
std::vector<MovedFile> move_dir_files(const std::string& from, const std::string& to,
                                      const std::optional<std::vector<std::string>>& only = std::nullopt);

std::string rename_file(const std::string& path, const std::string& name);

// "win:<device, 16 hex digits>:<file id, 32 hex digits>" for a regular file,
// read from metadata without opening it; nothing on any failure.
std::optional<std::string> file_identity(const std::string& path);

// "assets" in the per-user data folder, created when missing. Never beside
// the program: a user's images do not belong among installed files.
std::string assets_root(const std::string& data_folder);

// The rules for a bare file name: empty when acceptable, else the message.
std::string file_name_problem(const std::string& name);

}  // namespace quillory
