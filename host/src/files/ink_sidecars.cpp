/*
 * Narrow delete and commit commands for the UI's private files. Each one checks the name's suffix
 * or folder and calls require_safe_path before it acts. Committing renames the "<path>.tmp"
 * companion over the sidecar. Removals go through remove_quietly_if_missing, which treats an
 * absent file as already done.
 */
#include "files/ink_sidecars.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "commands/reply.h"
#include "files/os_error.h"
#include "files/path_safety.h"

namespace quillory {

namespace {

bool ends_with(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Deleting a file that is already gone is fine: tidying may run twice.
void remove_quietly_if_missing(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return;
  // ENOENT is tolerated as well, since the file can vanish between the lstat and the unlink.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    throw CommandError("Failed to remove " + path + ": " + os_reason(errno));
  }
}

}  // namespace

void commit_session_ink(const std::string& path) {
  if (!ends_with(path, ".ink.json")) throw CommandError("Not an ink sidecar");
  std::string companion = path + ".tmp";
  require_safe_path(path);
  require_safe_path(companion);
  // rename swaps the companion over an existing sidecar in one step. A missing companion fails
  // with the OS reason.
  if (std::rename(companion.c_str(), path.c_str()) != 0) {
    throw CommandError("Failed to commit " + path + ": " + os_reason(errno));
  }
}

void remove_ink_sidecar(const std::string& path) {
  if (!ends_with(path, ".ink.json") && !ends_with(path, ".ink.json.tmp")) {
    throw CommandError("Not an ink sidecar");
  }
  require_safe_path(path);
  remove_quietly_if_missing(path);
}

void remove_pdf_source(const std::string& path) {
  require_safe_path(path);
  std::string name = file_name_of(path);
  auto dot = name.find_last_of('.');
  // The extension check is case-sensitive. "a.pdf" passes, but "a.PDF" and the hidden name ".pdf"
  // (dot at 0) do not.
  bool pdf = dot != std::string::npos && dot != 0 && name.substr(dot + 1) == "pdf";
  if (!pdf || file_name_of(parent_of(path)) != "pdf-sources") throw CommandError("Not a kept PDF copy");
  remove_quietly_if_missing(path);
}

}  // namespace quillory
