#pragma once

#include <string>

namespace quillory {

// Reverse-domain identifier naming the per-user folders.
inline constexpr const char* kAppId = "app.quillory";
inline constexpr const char* kProductName = "Quillory";
inline constexpr const char* kVersion = "4.0.0";

struct Folders {
  std::string config;  // session, window state, session ink, kept PDF copies
  std::string data;    // the assets folder, backups of notes written in place
  std::string cache;   // what the web engine may throw away and rebuild

  // $XDG_CONFIG_HOME/<app id>, $XDG_DATA_HOME/<app id> and
  // $XDG_CACHE_HOME/<app id>, with the usual defaults under $HOME.
  static Folders from_environment();

  // Whether `path` lies inside the configuration folder.
  bool in_config(const std::string& path) const;
};

// Creates the folder (and its parents) for the owner alone, and takes group
// and other access away from one that exists: it holds unsaved text.
// Failures are left to the first write there to report.
void make_private_folder(const std::string& path);

// Keeps an unreadable entry of the configuration folder aside: moves it, or
// with `copy` copies the file's bytes, to "<name>.unreadable-<date>-<time>-<n>"
// (".json" kept last) in the same folder, never replacing anything. Works for
// a folder in a file's place too. Returns the new path; throws CommandError.
std::string set_aside(const Folders& folders, const std::string& path, bool copy);

// Removes a tab's texts file from the session's texts folder; an absent file
// is fine. Refuses any other path.
void remove_session_text(const Folders& folders, const std::string& path);

}  // namespace quillory
