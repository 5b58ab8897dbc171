// Stands in for quillory.exe in the Explorer command test: records how it was started.
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "launch_log.h"

namespace {

std::string to_utf8(const wchar_t* text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), size, nullptr, nullptr);
  utf8.pop_back();
  return utf8;
}

}  // namespace

int wmain() {
  // The kernel's creation time marks the start itself, unaffected by how long loading took.
  FILETIME created{}, exited{}, kernel{}, user{};
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  ULARGE_INTEGER created_at;
  created_at.LowPart = created.dwLowDateTime;
  created_at.HighPart = created.dwHighDateTime;

  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (argv == nullptr) return 1;
  std::string line = std::to_string(created_at.QuadPart) + '\t' + std::to_string(argc - 1) + '\t' +
                     (argc > 1 ? to_utf8(argv[1]) : std::string()) + '\n';
  LocalFree(argv);

  wchar_t own_path[MAX_PATH];
  DWORD length = GetModuleFileNameW(nullptr, own_path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  std::wstring log(own_path, length);
  log.resize(log.find_last_of(L'\\') + 1);
  log += kLaunchLogName;

  // Appends are atomic, so starts that overlap still give whole lines.
  HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  BOOL ok = WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
  return ok ? 0 : 1;
}
