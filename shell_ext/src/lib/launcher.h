#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace quillory::shell_ext {

// Pauses after the first start and after each later one. The long first pause lets the
// first process become the running instance, so the later ones hand their file over.
inline constexpr DWORD kFirstPauseMs = 900;
inline constexpr DWORD kLaterPauseMs = 250;

// Starts `program` once per path, each with that path as its only argument, on a
// detached thread; returns at once. The thread keeps the library loaded until it ends.
HRESULT launch_in_background(std::wstring program, std::vector<std::wstring> paths);

}  // namespace quillory::shell_ext
