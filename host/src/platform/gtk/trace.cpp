/*
 * Writes diagnostic lines to stderr only when QUILLORY_TRACE is set, which is read once and
 * cached.
 */
#include "platform/gtk/trace.h"

#include <cstdio>
#include <cstdlib>

namespace quillory {

bool tracing() {
  static const bool on = std::getenv("QUILLORY_TRACE") != nullptr;
  return on;
}

void trace(const std::string& line) {
  if (!tracing()) return;
  std::fprintf(stderr, "quillory: %s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace quillory
