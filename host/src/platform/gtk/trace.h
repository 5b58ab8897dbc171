#pragma once

#include <string>

namespace quillory {

// Diagnostic lines on stderr when QUILLORY_TRACE is set: what the desktop
// tests and the start-up benchmark watch for.
bool tracing();
void trace(const std::string& line);

}  // namespace quillory
