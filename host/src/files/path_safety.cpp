/*
 * Checks and splits the absolute paths the UI sends. This is pure string work; nothing here
 * touches the file system.
 */
#include "files/path_safety.h"

#include "commands/reply.h"

namespace quillory {

bool is_safe_path(const std::string& path) {
  if (path.find('\0') != std::string::npos) return false;
  if (path.empty() || (path[0] != '/')) return false;
  // Either separator counts, as it would on the platform this design comes from.
  if (path.size() > 1 && (path[1] == '/' || path[1] == '\\')) return false;
  return true;
}

void require_safe_path(const std::string& path) {
  if (!is_safe_path(path)) throw CommandError("Refusing unsafe path: " + path);
}

std::string join_path(const std::string& folder, const std::string& name) {
  if (!folder.empty() && folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

namespace {

std::string without_trailing_slashes(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

std::string file_name_of(const std::string& path) {
  std::string p = without_trailing_slashes(path);
  if (p == "/") return "";
  auto slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string parent_of(const std::string& path) {
  std::string p = without_trailing_slashes(path);
  if (p == "/") return "";
  // "/a/b/" gives "/a", and "/a" gives "/". A name with no slash, like "a", gives "".
  auto slash = p.find_last_of('/');
  if (slash == std::string::npos) return "";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

}  // namespace quillory
