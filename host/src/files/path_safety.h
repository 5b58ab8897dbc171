#pragma once

#include <string>

namespace quillory {

// Paths from the document UI must be absolute local paths: no NUL, a
// leading "/", and not two leading separators (the network-path form).
bool is_safe_path(const std::string& path);

// Throws CommandError "Refusing unsafe path: <path as given>".
void require_safe_path(const std::string& path);

// Joins a folder and a name with exactly one separator.
std::string join_path(const std::string& folder, const std::string& name);

// The last component of a path ("" for "/"), and the folder before it.
std::string file_name_of(const std::string& path);
std::string parent_of(const std::string& path);

}  // namespace quillory
