#pragma once

#include <windows.h>

#include <objidl.h>
#include <shobjidl.h>

#include <atomic>

namespace quillory::shell_ext {

// The "Edit in Quillory" command. It holds no state of its own and may be called
// from any thread: it is agile and marshals through the free-threaded marshaler.
class ExplorerCommand final : public IExplorerCommand, public IAgileObject {
 public:
  ExplorerCommand();
  ExplorerCommand(const ExplorerCommand&) = delete;
  ExplorerCommand& operator=(const ExplorerCommand&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE GetTitle(IShellItemArray* items, LPWSTR* name) override;
  HRESULT STDMETHODCALLTYPE GetIcon(IShellItemArray* items, LPWSTR* icon) override;
  HRESULT STDMETHODCALLTYPE GetToolTip(IShellItemArray* items, LPWSTR* tip) override;
  HRESULT STDMETHODCALLTYPE GetCanonicalName(GUID* name) override;
  HRESULT STDMETHODCALLTYPE GetState(IShellItemArray* items, BOOL ok_to_be_slow,
                                     EXPCMDSTATE* state) override;
  HRESULT STDMETHODCALLTYPE Invoke(IShellItemArray* items, IBindCtx* bind_context) override;
  HRESULT STDMETHODCALLTYPE GetFlags(EXPCMDFLAGS* flags) override;
  HRESULT STDMETHODCALLTYPE EnumSubCommands(IEnumExplorerCommand** commands) override;

 private:
  ~ExplorerCommand();
  HRESULT query_marshaler(REFIID iid, void** out);

  std::atomic<ULONG> references_{1};
  // Inner unknown of the aggregated free-threaded marshaler, made on first request.
  std::atomic<IUnknown*> marshaler_{nullptr};
};

}  // namespace quillory::shell_ext
