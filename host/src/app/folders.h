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
};

}  // namespace quillory
