#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The file a launch asks to open: the first argument after the program that
// does not begin with "-", made absolute against cwd. It is not checked here:
// a file that is missing, a folder or a file that cannot be read is the
// document UI's to report, so the user learns why nothing opened. Arguments
// are raw bytes; a result that is not valid UTF-8 text cannot reach the
// document UI and counts as no launch path.
std::optional<std::string> launch_path(const std::vector<std::string>& argv,
                                       const std::optional<std::string>& cwd);

// The process's working directory, or nothing when it cannot be read.
std::optional<std::string> current_directory();

bool is_valid_utf8(std::string_view text);

}  // namespace quillory
