#pragma once

#include <string>

namespace quillory {

// "<system text> (os error N)", the form every operating-system failure
// takes in a command's error text.
std::string os_reason(int error_number);

}  // namespace quillory
