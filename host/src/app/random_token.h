#pragma once

#include <string>

namespace quillory {

// A secret of 32 random bytes from the system's generator, as hex.
std::string random_token();

}  // namespace quillory
