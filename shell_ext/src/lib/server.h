#pragma once

#include <windows.h>

namespace quillory::shell_ext {

// {B6A6008D-B0EF-4C22-ACF1-A7931206CAB9}: the command object's class, also its canonical name.
inline constexpr CLSID kCommandClassId = {
    0xb6a6008d, 0xb0ef, 0x4c22, {0xac, 0xf1, 0xa7, 0x93, 0x12, 0x06, 0xca, 0xb9}};

void remember_module(HMODULE module);
HMODULE this_module();

// Class factories and command objects count as live objects; together with the
// server locks they decide whether the library may be unloaded.
void object_created();
void object_destroyed();
void lock_server(bool lock);
bool can_unload();

// A REFIID handed in from C may be a null pointer; reading its address through a
// volatile keeps the compiler from folding the check away.
inline bool is_null(const GUID& guid) {
  const GUID* volatile address = &guid;
  return address == nullptr;
}

}  // namespace quillory::shell_ext
