/*
 * Implements the COM class factory that produces ExplorerCommand objects. The factory keeps its
 * own atomic reference count and deletes itself when the count reaches zero. Its constructor and
 * destructor call object_created and object_destroyed, and LockServer forwards to lock_server.
 */
#include "class_factory.h"

#include <new>

#include "explorer_command.h"
#include "server.h"

namespace quillory::shell_ext {

ClassFactory::ClassFactory() { object_created(); }
ClassFactory::~ClassFactory() { object_destroyed(); }

HRESULT ClassFactory::QueryInterface(REFIID iid, void** out) {
  // A null output pointer or a null interface id is refused before anything is written.
  if (out == nullptr || is_null(iid)) return E_POINTER;
  if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
    *out = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

// fetch_add returns the old value, so adding one gives the new count.
ULONG ClassFactory::AddRef() { return references_.fetch_add(1) + 1; }

ULONG ClassFactory::Release() {
  ULONG remaining = references_.fetch_sub(1) - 1;
  if (remaining == 0) delete this;
  return remaining;
}

HRESULT ClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  // Aggregation is not supported; the output pointer is cleared when there is one.
  if (outer != nullptr) {
    if (out != nullptr) *out = nullptr;
    return CLASS_E_NOAGGREGATION;
  }
  if (out == nullptr || is_null(iid)) return E_POINTER;
  *out = nullptr;
  auto* command = new (std::nothrow) ExplorerCommand();
  if (command == nullptr) return E_OUTOFMEMORY;
  // Release balances the reference held since construction. The object then lives on only through
  // the reference QueryInterface handed out, or it is freed if the query failed.
  HRESULT result = command->QueryInterface(iid, out);
  command->Release();
  return result;
}

HRESULT ClassFactory::LockServer(BOOL lock) {
  lock_server(lock != FALSE);
  return S_OK;
}

}  // namespace quillory::shell_ext
