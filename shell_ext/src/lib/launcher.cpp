#include "launcher.h"

#include <memory>
#include <new>

#include "command_line.h"
#include "win_handles.h"

// Older SDK headers lack it; older Windows rejects it, which sends the wait to Sleep.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace quillory::shell_ext {
namespace {

struct LaunchJob {
  HMODULE module_reference;
  std::wstring program;
  std::vector<std::wstring> paths;
};

void pause_for(DWORD milliseconds) {
  UniqueHandle timer(CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                            SYNCHRONIZE | TIMER_MODIFY_STATE));
  LARGE_INTEGER due;
  due.QuadPart = -static_cast<LONGLONG>(milliseconds) * 10'000;  // relative, in 100 ns units
  if (timer && SetWaitableTimer(timer.get(), &due, 0, nullptr, nullptr, FALSE) &&
      WaitForSingleObject(timer.get(), INFINITE) == WAIT_OBJECT_0) {
    return;
  }
  Sleep(milliseconds);
}

bool start_program(const std::wstring& program, const std::wstring& path) noexcept {
  try {
    std::wstring command_line = quote_argument(program) + L' ' + quote_argument(path);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &process)) {
      return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void run_launches(const LaunchJob& job) {
  for (std::size_t i = 0; i < job.paths.size(); ++i) {
    // A file that fails to start is skipped; the rest still open.
    start_program(job.program, job.paths[i]);
    if (i + 1 < job.paths.size()) pause_for(i == 0 ? kFirstPauseMs : kLaterPauseMs);
  }
}

DWORD WINAPI launch_thread(void* parameter) {
  HMODULE module_reference;
  {
    std::unique_ptr<LaunchJob> job(static_cast<LaunchJob*>(parameter));
    module_reference = job->module_reference;
    run_launches(*job);
  }
  // Drops the thread's own reference only after its last instruction in this library.
  FreeLibraryAndExitThread(module_reference, 0);
}

}  // namespace

HRESULT launch_in_background(std::wstring program, std::vector<std::wstring> paths) {
  auto job = std::unique_ptr<LaunchJob>(
      new (std::nothrow) LaunchJob{nullptr, std::move(program), std::move(paths)});
  if (!job) return E_OUTOFMEMORY;

  // Explorer may unload the library once it has released the command object, while
  // the thread still runs in it; the thread therefore holds a reference of its own.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCWSTR>(&launch_thread), &job->module_reference)) {
    return HRESULT_FROM_WIN32(GetLastError());
  }
  UniqueHandle thread(CreateThread(nullptr, 0, &launch_thread, job.get(), 0, nullptr));
  if (!thread) {
    HRESULT failure = HRESULT_FROM_WIN32(GetLastError());
    FreeLibrary(job->module_reference);
    return failure;
  }
  job.release();
  return S_OK;
}

}  // namespace quillory::shell_ext
