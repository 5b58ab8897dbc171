#include "test_layout.h"

#include <algorithm>
#include <cstdlib>

#include "launch_log.h"
#include "win_handles.h"

namespace quillory::shell_ext::test {

std::wstring join(std::wstring_view folder, std::wstring_view name) {
  std::wstring path(folder);
  path += L'\\';
  path += name;
  return path;
}

std::wstring this_program_folder() {
  // Sized for the longest extended-length path Windows allows.
  std::wstring path(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  path.resize(length);
  // Cuts off the final backslash and the file name, leaving no trailing separator; join adds one
  // back.
  path.resize(path.find_last_of(L'\\'));
  return path;
}

std::wstring extended(std::wstring_view path) {
  // A path that already has the prefix passes unchanged, so applying this twice does no harm.
  if (path.starts_with(L"\\\\?\\")) return std::wstring(path);
  return L"\\\\?\\" + std::wstring(path);
}

bool make_folder(const std::wstring& path) {
  // An existing folder counts as success, so a layout can be made again over an earlier one.
  return CreateDirectoryW(extended(path).c_str(), nullptr) ||
         GetLastError() == ERROR_ALREADY_EXISTS;
}

bool copy_file(const std::wstring& from, const std::wstring& to) {
  // FALSE lets the copy overwrite a file already at the target.
  return CopyFileW(extended(from).c_str(), extended(to).c_str(), FALSE);
}

bool write_file(const std::wstring& path, std::string_view content) {
  UniqueHandle file(CreateFileW(extended(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (file.get() == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A short write counts as failure even when WriteFile itself succeeds.
  return WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                   nullptr) &&
         written == content.size();
}

std::wstring to_wide(std::string_view utf8) {
  // The conversion calls fail on zero length, so empty input returns early.
  if (utf8.empty()) return {};
  int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), size);
  return text;
}

std::string to_utf8(std::wstring_view text) {
  if (text.empty()) return {};
  int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                 nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

ULONGLONG now() {
  FILETIME time;
  GetSystemTimePreciseAsFileTime(&time);
  // Joins the two halves into one count: high 1 and low 5 give 4294967301.
  return (static_cast<ULONGLONG>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

double milliseconds_between(ULONGLONG from, ULONGLONG to) {
  // There are 10,000 units of 100 ns per millisecond, so values 25,000 apart give 2.5.
  return (static_cast<double>(to) - static_cast<double>(from)) / 10'000.0;
}

std::vector<Launch> read_launches(const std::wstring& folder) {
  std::vector<Launch> launches;
  UniqueHandle file(CreateFileW(join(folder, kLaunchLogName).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  // A missing log means no recorded starts, so the result is empty.
  if (file.get() == INVALID_HANDLE_VALUE) return launches;
  std::string content;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) {
    content.append(chunk, read);
  }
  // Only whole lines: a start may be writing its line right now.
  std::string_view rest(content);
  // Text after the last newline stays in rest and is never parsed.
  for (auto end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    auto first_tab = line.find('\t');
    auto second_tab = line.find('\t', first_tab + 1);
    if (first_tab == std::string_view::npos || second_tab == std::string_view::npos) continue;
    // atoi starts after the first tab and stops at the second, because a tab is not a digit.
    launches.push_back({std::strtoull(std::string(line.substr(0, first_tab)).c_str(), nullptr, 10),
                        std::atoi(std::string(line.substr(first_tab + 1)).c_str()),
                        to_wide(line.substr(second_tab + 1))});
  }
  // Lines are in write order, which need not match start order.
  std::sort(launches.begin(), launches.end(),
            [](const Launch& a, const Launch& b) { return a.created < b.created; });
  return launches;
}

}  // namespace quillory::shell_ext::test
