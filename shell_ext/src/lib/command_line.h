#pragma once

#include <string>
#include <string_view>

namespace quillory::shell_ext {

// Quotes one argument so that the standard Windows command-line parsing gives it back unchanged.
std::wstring quote_argument(std::wstring_view argument);

}  // namespace quillory::shell_ext
