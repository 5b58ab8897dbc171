#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace quillory::shell_ext {

// The library's own path is read into a buffer of this many UTF-16 units.
inline constexpr DWORD kModulePathCapacity = 1024;

// "quillory.exe" in the folder of `module`, else in that folder's parent; nothing
// when neither is a regular file or the module's path does not fit the buffer.
std::optional<std::wstring> find_program(HMODULE module);

}  // namespace quillory::shell_ext
