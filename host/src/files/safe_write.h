#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace quillory {

// Replaces a file with new content so that a crash, a full disk or a failed
// write leaves either the old file or the new one, never a torn one: the
// bytes go to a temporary file beside the target (created exclusively, only
// readable by the user, never through a link), are flushed to disk, take
// the target's permission bits, and one rename puts them in place. A target
// that is a symbolic link has the file it points to replaced. Temporaries
// that a killed process left beside the target are removed on its next save.
//
// Two targets are written in place instead, because a rename cannot serve
// them: a file with further hard links (the rename would part the names)
// and a writable file in a folder the user may not write to (no temporary
// can be made there). The old bytes are first copied to a backup in
// `backup_folder`, then the file is rewritten and flushed, and the backup
// is removed once that succeeded; a failed rewrite puts the old bytes back.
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
  // Where old bytes wait during an in-place write; empty: never in place.
  std::string backup_folder;
  // The new file is for the owner alone (0600), whatever the old one's bits.
  bool owner_only = false;

  // Throws CommandError with the exact texts of write_text / write_binary.
  void operator()(const std::string& path, std::string_view bytes) const;

  static int default_rename(const std::string& from, const std::string& to);

 private:
  void write_in_place(const std::string& path, const std::string& target,
                      std::string_view bytes) const;
};

// The temporary name for a target: a short hidden name of its own in the
// target's folder, ".<hash of the target's name>.<pid>-<counter>.quillory-tmp",
// so that it fits whatever the length of the target's name.
std::string temporary_name(const std::string& target, unsigned counter);

// True for the name of a save's temporary file, which is never a document.
bool is_temporary_name(std::string_view name);

}  // namespace quillory
