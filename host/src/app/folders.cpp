#include "app/folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace quillory {

namespace {

std::string home() {
  if (const char* h = std::getenv("HOME"); h && *h == '/') return h;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

std::string base(const char* variable, const char* fallback) {
  if (const char* v = std::getenv(variable); v && *v == '/') return v;
  return home() + fallback;
}

}  // namespace

Folders Folders::from_environment() {
  return Folders{base("XDG_CONFIG_HOME", "/.config") + "/" + kAppId,
                 base("XDG_DATA_HOME", "/.local/share") + "/" + kAppId,
                 base("XDG_CACHE_HOME", "/.cache") + "/" + kAppId};
}

}  // namespace quillory
