/*
 * Finds the program for a loaded module by reading the module's own path, taking its folder, and
 * testing for the program file there and then one folder up. parent_of cuts at the last backslash
 * or slash, and program_in accepts a candidate only when it exists and is not a directory, so the
 * lookup ends with a usable path or nothing.
 */
#include "program_location.h"

#include <string_view>

namespace quillory::shell_ext {
namespace {

constexpr std::wstring_view kProgramName = L"quillory.exe";

std::wstring_view parent_of(std::wstring_view path) {
  auto separator = path.find_last_of(L"\\/");
  // A path with no separator has no parent: the empty view returned here makes program_in give no
  // result.
  return separator == std::wstring_view::npos ? std::wstring_view{} : path.substr(0, separator);
}

std::optional<std::wstring> program_in(std::wstring_view folder) {
  if (folder.empty()) return std::nullopt;
  std::wstring candidate(folder);
  candidate += L'\\';
  candidate += kProgramName;
  DWORD attributes = GetFileAttributesW(candidate.c_str());
  // A folder that merely carries the program's name is rejected, so the search moves on to the
  // parent folder.
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return std::nullopt;
  }
  return candidate;
}

}  // namespace

std::optional<std::wstring> find_program(HMODULE module) {
  wchar_t buffer[kModulePathCapacity];
  DWORD length = GetModuleFileNameW(module, buffer, kModulePathCapacity);
  // A full buffer means the path was cut short: its folder would be some other folder.
  if (length == 0 || length >= kModulePathCapacity) return std::nullopt;

  std::wstring_view own_folder = parent_of(std::wstring_view(buffer, length));
  if (auto program = program_in(own_folder)) return program;
  return program_in(parent_of(own_folder));
}

}  // namespace quillory::shell_ext
