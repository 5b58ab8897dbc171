/*
 * Implements an Explorer context-menu command. The title is a constant and the icon comes from the
 * located program file. The command is always enabled, and invoking it passes the program path and
 * the selection's file-system paths to launch_in_background. The object is reference counted and
 * reported to the server through object_created and object_destroyed. It declares itself agile and
 * creates a free-threaded marshaler the first time IMarshal is asked for, keeping it until
 * destruction.
 */
#include "explorer_command.h"

#include <shlwapi.h>

#include <new>
#include <string>
#include <vector>

#include "launcher.h"
#include "program_location.h"
#include "server.h"
#include "win_handles.h"

namespace quillory::shell_ext {
namespace {

constexpr wchar_t kTitle[] = L"Edit in Quillory";

// The file-system paths of the selection, in order; virtual items have none and are left out.
HRESULT file_system_paths(IShellItemArray* items, std::vector<std::wstring>& paths) {
  // A failure to read the count or any item stops the walk and returns that error.
  DWORD count = 0;
  HRESULT result = items->GetCount(&count);
  if (FAILED(result)) return result;
  for (DWORD i = 0; i < count; ++i) {
    ComPtr<IShellItem> item;
    result = items->GetItemAt(i, item.put());
    if (FAILED(result)) return result;
    wchar_t* raw_path = nullptr;
    // Items with no file-system path fail here and are skipped without failing the whole
    // selection.
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &raw_path))) continue;
    CoTaskString path(raw_path);
    if (path) paths.emplace_back(path.get());
  }
  return S_OK;
}

}  // namespace

ExplorerCommand::ExplorerCommand() { object_created(); }

ExplorerCommand::~ExplorerCommand() {
  // Releases the marshaler if one was ever created.
  if (IUnknown* marshaler = marshaler_.load()) marshaler->Release();
  object_destroyed();
}

HRESULT ExplorerCommand::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr || is_null(iid)) return E_POINTER;
  *out = nullptr;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IExplorerCommand)) {
    *out = static_cast<IExplorerCommand*>(this);
  } else if (IsEqualIID(iid, IID_IAgileObject)) {
    *out = static_cast<IAgileObject*>(this);
  } else if (IsEqualIID(iid, IID_IMarshal)) {
    // The free-threaded marshaler answers IMarshal and takes its own reference, so there is no
    // AddRef here.
    return query_marshaler(iid, out);
  } else {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

// This object is the marshaler's outer object. The marshaler is stored once and reused by every
// later IMarshal query.
HRESULT ExplorerCommand::query_marshaler(REFIID iid, void** out) {
  IUnknown* marshaler = marshaler_.load();
  if (marshaler == nullptr) {
    IUnknown* created = nullptr;
    HRESULT result = CoCreateFreeThreadedMarshaler(static_cast<IExplorerCommand*>(this), &created);
    if (FAILED(result)) return result;
    // Two threads may race here; the loser drops its copy and uses the winner's.
    if (marshaler_.compare_exchange_strong(marshaler, created)) {
      marshaler = created;
    } else {
      created->Release();
    }
  }
  return marshaler->QueryInterface(iid, out);
}

ULONG ExplorerCommand::AddRef() { return references_.fetch_add(1) + 1; }

ULONG ExplorerCommand::Release() {
  ULONG remaining = references_.fetch_sub(1) - 1;
  if (remaining == 0) delete this;
  return remaining;
}

HRESULT ExplorerCommand::GetTitle(IShellItemArray*, LPWSTR* name) {
  if (name == nullptr) return E_POINTER;
  // SHStrDupW allocates the copy that the caller must free.
  return SHStrDupW(kTitle, name);
}

HRESULT ExplorerCommand::GetIcon(IShellItemArray*, LPWSTR* icon) {
  if (icon == nullptr) return E_POINTER;
  *icon = nullptr;
  try {
    auto program = find_program(this_module());
    // Without a located program there is no icon.
    if (!program) return E_NOTIMPL;
    // The program's first icon resource.
    return SHStrDupW((*program + L",0").c_str(), icon);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}

HRESULT ExplorerCommand::GetToolTip(IShellItemArray*, LPWSTR* tip) {
  if (tip != nullptr) *tip = nullptr;
  return E_NOTIMPL;
}

HRESULT ExplorerCommand::GetCanonicalName(GUID* name) {
  if (name == nullptr) return E_POINTER;
  *name = kCommandClassId;
  return S_OK;
}

HRESULT ExplorerCommand::GetState(IShellItemArray*, BOOL, EXPCMDSTATE* state) {
  if (state == nullptr) return E_POINTER;
  *state = ECS_ENABLED;
  return S_OK;
}

HRESULT ExplorerCommand::Invoke(IShellItemArray* items, IBindCtx*) {
  if (items == nullptr) return E_POINTER;
  try {
    auto program = find_program(this_module());
    // A missing program is reported as E_POINTER.
    if (!program) return E_POINTER;
    std::vector<std::wstring> paths;
    HRESULT result = file_system_paths(items, paths);
    if (FAILED(result)) return result;
    // A selection made only of virtual items does nothing and still succeeds.
    if (paths.empty()) return S_OK;
    // The program path and the file paths are moved into the launch, and its HRESULT is returned.
    return launch_in_background(std::move(*program), std::move(paths));
  } catch (const std::bad_alloc&) {
    // Allocation failures while building strings or the path list become E_OUTOFMEMORY.
    return E_OUTOFMEMORY;
  }
}

HRESULT ExplorerCommand::GetFlags(EXPCMDFLAGS* flags) {
  if (flags == nullptr) return E_POINTER;
  *flags = ECF_DEFAULT;
  return S_OK;
}

HRESULT ExplorerCommand::EnumSubCommands(IEnumExplorerCommand** commands) {
  // There are no subcommands; the output is cleared.
  if (commands != nullptr) *commands = nullptr;
  return E_NOTIMPL;
}

}  // namespace quillory::shell_ext
