#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

// File helpers for the Explorer command test: the folders it lays out and the
// stand-in program's launch log.
namespace quillory::shell_ext::test {

std::wstring join(std::wstring_view folder, std::wstring_view name);
std::wstring this_program_folder();

// File functions take paths past MAX_PATH only in the \\?\ form.
std::wstring extended(std::wstring_view path);
bool make_folder(const std::wstring& path);
bool copy_file(const std::wstring& from, const std::wstring& to);
bool write_file(const std::wstring& path, std::string_view content);

std::wstring to_wide(std::string_view utf8);
std::string to_utf8(std::wstring_view text);

// System time in 100 ns units, the clock of process creation times.
ULONGLONG now();
double milliseconds_between(ULONGLONG from, ULONGLONG to);

struct Launch {
  ULONGLONG created;
  int argument_count;
  std::wstring argument;
};
// The starts recorded by the stand-in program in `folder`, oldest first.
std::vector<Launch> read_launches(const std::wstring& folder);

}  // namespace quillory::shell_ext::test
