#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quillory {

// Replaces a file with new content so that a crash, a full disk or a failed
// write leaves either the old file or the new one, never a torn one: the
// bytes go to a temporary file beside the target (created exclusively,
// never through a link), are flushed to disk, and one rename puts them in
// place. A target that is a symbolic link has the file it points to
// replaced; an existing target's permission bits are kept.
struct SafeWrite {
  enum class Mode {
    Text,    // one rename; any failure is "Failed to write <path>: <reason>"
    Binary,  // rename retried while the target is busy; see write_binary
  };

  // Renames from → to; returns 0 or an errno value. Replaceable in tests.
  using Renamer = std::function<int(const std::string& from, const std::string& to)>;

  Mode mode = Mode::Binary;
  Renamer rename = default_rename;
  int attempts = 6;
  int pause_ms = 150;
  // The new file is for the owner alone (0600), whatever the old one's bits.
  bool owner_only = false;

  // Throws CommandError with the exact texts of write_text / write_binary.
  void operator()(const std::string& path, std::string_view bytes) const;

  static int default_rename(const std::string& from, const std::string& to);
};

// The temporary name for a target: "<target>.<pid>-<counter>.quillory-tmp".
std::string temporary_name(const std::string& target, unsigned counter);

}  // namespace quillory
