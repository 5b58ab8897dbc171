#pragma once

#include <string>

namespace quillory {

// Narrow commands for the UI's private files: they touch nothing but
// session-ink sidecars and kept PDF copies, refusing any other name.
void commit_session_ink(const std::string& path);
void remove_ink_sidecar(const std::string& path);
void remove_pdf_source(const std::string& path);

}  // namespace quillory
