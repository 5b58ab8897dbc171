#include <windows.h>

#include <new>

#include "class_factory.h"
#include "server.h"

using quillory::shell_ext::ClassFactory;

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) quillory::shell_ext::remember_module(instance);
  return TRUE;
}

// Exported as DllGetClassObject (see the .def file): unlike the SDK's declaration with
// references, pointer parameters let a null class or interface id be checked.
HRESULT STDAPICALLTYPE quillory_get_class_object(const CLSID* class_id, const IID* iid,
                                                 void** out) {
  if (class_id == nullptr || iid == nullptr || out == nullptr) return E_POINTER;
  *out = nullptr;
  if (!IsEqualCLSID(*class_id, quillory::shell_ext::kCommandClassId)) {
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  auto* factory = new (std::nothrow) ClassFactory();
  if (factory == nullptr) return E_OUTOFMEMORY;
  HRESULT result = factory->QueryInterface(*iid, out);
  factory->Release();
  return result;
}

// Exported as DllCanUnloadNow.
HRESULT STDAPICALLTYPE quillory_can_unload_now() {
  return quillory::shell_ext::can_unload() ? S_OK : S_FALSE;
}

}  // extern "C"
