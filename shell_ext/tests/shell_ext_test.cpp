// Loads quillory_shell_ext.dll the way Explorer does, through DllGetClassObject, and
// checks the command object, the program lookup and the launches it makes, using a
// stand-in quillory.exe that records how it was started.
//
// Usage: shell_ext_test.exe <empty work folder>
#include <windows.h>

#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "launch_log.h"
#include "test_layout.h"
#include "win_handles.h"

namespace {

using namespace quillory::shell_ext;
using namespace quillory::shell_ext::test;

// Every factory request and the canonical-name check compare against this id, so it must equal the
// class the library serves.
constexpr CLSID kCommandClass = {
    0xb6a6008d, 0xb0ef, 0x4c22, {0xac, 0xf1, 0xa7, 0x93, 0x12, 0x06, 0xca, 0xb9}};
// Differs from the command's class in the last byte only.
constexpr CLSID kNearlyCommandClass = {
    0xb6a6008d, 0xb0ef, 0x4c22, {0xac, 0xf1, 0xa7, 0x93, 0x12, 0x06, 0xca, 0xba}};
// Compared with the unmarshal class the command's IMarshal reports, to show the object aggregates
// the free-threaded marshaler.
constexpr CLSID kInProcFreeMarshaler = {
    0x0000033a, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
constexpr wchar_t kDllName[] = L"quillory_shell_ext.dll";
constexpr wchar_t kProgramName[] = L"quillory.exe";
// Put into out parameters before each call: if it is still there afterwards, the callee neither
// set nor cleared the pointer. It is never dereferenced.
void* const kSentinel = reinterpret_cast<void*>(0x5e17);

// Tallied by check; wmain's exit code is 1 whenever g_failed is above zero.
int g_passed = 0;
int g_failed = 0;

// The detail text is printed only on failure, after a colon.
void check(bool ok, const std::string& name, const std::string& detail = {}) {
  if (ok) {
    ++g_passed;
    std::printf("ok    %s\n", name.c_str());
  } else {
    ++g_failed;
    std::printf("FAIL  %s%s%s\n", name.c_str(), detail.empty() ? "" : ": ", detail.c_str());
  }
}

// Always eight uppercase hex digits, so S_FALSE prints as 0x00000001.
std::string hex(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

void check_result(HRESULT actual, HRESULT expected, const std::string& name) {
  check(actual == expected, name, "got " + hex(actual) + ", expected " + hex(expected));
}

// Polls every 20 ms against a deadline from the tick count. done runs at least once, so a
// condition already true returns true even with a zero timeout.
bool wait_until(const std::function<bool()>& done, DWORD timeout_ms) {
  ULONGLONG deadline = GetTickCount64() + timeout_ms;
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    Sleep(20);
  }
  return true;
}

// One loaded copy of the library, entered through its exports as COM would.
class Server {
 public:
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(const CLSID*, const IID*, void**);
  using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();

  // If loading fails, module_ stays null, both exports stay null, loaded() is false and unload
  // does nothing.
  explicit Server(const std::wstring& path) : module_(LoadLibraryW(extended(path).c_str())) {
    if (module_ == nullptr) return;
    get_class_object_ = export_of<GetClassObject>("DllGetClassObject");
    can_unload_now_ = export_of<CanUnloadNow>("DllCanUnloadNow");
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;
  ~Server() { unload(); }

  // Both exports are needed; a library missing either counts as not loaded.
  bool loaded() const { return get_class_object_ != nullptr && can_unload_now_ != nullptr; }
  HMODULE module() const { return module_; }
  // module_ is cleared so the destructor after an explicit unload does not free the library a
  // second time.
  void unload() {
    if (module_ != nullptr) FreeLibrary(module_);
    module_ = nullptr;
  }

  HRESULT get_class_object(const CLSID* class_id, const IID* iid, void** out) const {
    return get_class_object_(class_id, iid, out);
  }
  HRESULT can_unload_now() const { return can_unload_now_(); }

  // The result is ignored: a failed request leaves the returned pointer empty.
  ComPtr<IClassFactory> factory() const {
    ComPtr<IClassFactory> factory;
    get_class_object(&kCommandClass, &IID_IClassFactory, factory.put_void());
    return factory;
  }
  // Empty when either the factory or the instance cannot be had; callers test it before use.
  ComPtr<IExplorerCommand> command() const {
    ComPtr<IExplorerCommand> command;
    if (auto f = factory()) f->CreateInstance(nullptr, IID_IExplorerCommand, command.put_void());
    return command;
  }

 private:
  template <typename Function>
  Function export_of(const char* name) const {
    // GetProcAddress returns a function pointer type, so it passes through void* before becoming
    // the wanted signature.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

  HMODULE module_;
  GetClassObject get_class_object_ = nullptr;
  CanUnloadNow can_unload_now_ = nullptr;
};

// IClassFactory::CreateInstance called through the vtable, so that a null interface id
// can be passed as a C caller would.
HRESULT create_instance(IClassFactory* factory, IUnknown* outer, const IID* iid, void** out) {
  using Method = HRESULT(STDMETHODCALLTYPE*)(IClassFactory*, IUnknown*, const IID*, void**);
  // QueryInterface, AddRef and Release fill the first three slots of every COM vtable, so
  // CreateInstance is in slot 3.
  auto vtable = *reinterpret_cast<void***>(factory);
  return reinterpret_cast<Method>(vtable[3])(factory, outer, iid, out);
}

// The pointer is returned after its reference is dropped, so it serves only to compare identities
// while the caller still holds the object.
IUnknown* identity(IUnknown* object) {
  ComPtr<IUnknown> unknown;
  object->QueryInterface(IID_IUnknown, unknown.put_void());
  return unknown.get();
}

// A shell item array like Explorer's selection; an empty name stands for "This PC",
// a virtual item without a file-system path.
ComPtr<IShellItemArray> selection(const std::vector<std::wstring>& names) {
  // One absolute item list per name, freed below whether or not the array is made.
  std::vector<PIDLIST_ABSOLUTE> lists;
  bool parsed = true;
  for (const auto& name : names) {
    PIDLIST_ABSOLUTE list = nullptr;
    HRESULT result = name.empty() ? SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &list)
                                  : SHParseDisplayName(name.c_str(), nullptr, &list, 0, nullptr);
    // The first name that fails to parse stops the loop and leaves the array empty; lists parsed
    // before it are still freed.
    if (FAILED(result)) {
      parsed = false;
      break;
    }
    lists.push_back(list);
  }
  ComPtr<IShellItemArray> items;
  if (parsed) {
    SHCreateShellItemArrayFromIDLists(static_cast<UINT>(lists.size()),
                                      const_cast<PCIDLIST_ABSOLUTE_ARRAY>(lists.data()),
                                      items.put());
  }
  for (auto list : lists) CoTaskMemFree(list);
  return items;
}

// Reads the export directory straight from the mapped image, taking the headers in their 64-bit
// layout; a module with no export directory gives an empty list.
std::vector<std::string> export_names(HMODULE module) {
  auto base = reinterpret_cast<const BYTE*>(module);
  auto dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  auto nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const auto& entry = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  std::vector<std::string> names;
  if (entry.VirtualAddress == 0) return names;
  auto directory = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + entry.VirtualAddress);
  auto name_table = reinterpret_cast<const DWORD*>(base + directory->AddressOfNames);
  for (DWORD i = 0; i < directory->NumberOfNames; ++i) {
    names.emplace_back(reinterpret_cast<const char*>(base + name_table[i]));
  }
  // Every exported function must have a name: no ordinal-only extras.
  if (directory->NumberOfFunctions != directory->NumberOfNames) names.emplace_back("#unnamed");
  // Sorted so the result can be compared with a sorted list of expected names.
  std::sort(names.begin(), names.end());
  return names;
}

// The folders the test lays out under its work folder.
struct Layout {
  std::wstring app;            // quillory.exe with the library beside it
  std::wstring app_subfolder;  // a library below it, with a folder named quillory.exe
  std::wstring away;           // a library with no program near it
  std::wstring deep;           // a library (and programs) at a path too long for the buffer
  std::vector<std::wstring> files;
};

// Copies the program and the library from the test's own folder. Each step is chained with &&, so
// the first failure skips the rest and the result is false.
bool lay_out(const std::wstring& work, Layout& layout) {
  const std::wstring built = this_program_folder();
  const std::wstring dll = join(built, kDllName);
  const std::wstring program = join(built, kProgramName);
  layout.app = join(work, L"app");
  layout.app_subfolder = join(layout.app, L"shell");
  layout.away = join(join(work, L"away"), L"lib");
  bool ok = make_folder(layout.app) && copy_file(program, join(layout.app, kProgramName)) &&
            copy_file(dll, join(layout.app, kDllName)) && make_folder(layout.app_subfolder) &&
            make_folder(join(layout.app_subfolder, kProgramName)) &&
            copy_file(dll, join(layout.app_subfolder, kDllName)) &&
            make_folder(join(work, L"away")) && make_folder(layout.away) &&
            copy_file(dll, join(layout.away, kDllName));

  // Each folder on the way down holds a program too, so a path cut short at any
  // point would find one there.
  layout.deep = join(work, L"deep");
  ok = ok && make_folder(layout.deep);
  // Each step adds a separator and 120 units. The loop runs while the folder is at most 1076 units
  // long (1100 less the separator and the 23 elements of kDllName, terminator included), so it
  // ends past that, and the library's path then overruns the 1024-unit buffer.
  while (ok && layout.deep.size() + 1 + std::size(kDllName) <= 1100) {
    layout.deep = join(layout.deep, std::wstring(120, L'q'));
    ok = make_folder(layout.deep) && copy_file(program, join(layout.deep, kProgramName));
  }
  ok = ok && copy_file(dll, join(layout.deep, kDllName));

  const std::wstring documents = join(work, L"documents");
  ok = ok && make_folder(documents);
  // The names bring a space and a non-ASCII letter into the paths handed to the program.
  for (const wchar_t* name : {L"first.md", L"caf\u00e9 notes.txt", L"scan 3.pdf"}) {
    layout.files.push_back(join(documents, name));
    ok = ok && write_file(layout.files.back(), "# note\n");
  }
  return ok;
}

void test_exports(const Server& server) {
  // listed is used only as the failure detail.
  auto names = export_names(server.module());
  std::string listed;
  for (const auto& name : names) listed += name + " ";
  check(names == std::vector<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllMain"},
        "exports exactly DllCanUnloadNow, DllGetClassObject and DllMain", listed);
}

// Each case starts from the sentinel so that both a set and a cleared out pointer can be told
// apart from an untouched one.
void test_class_object(const Server& server) {
  struct Case {
    const char* name;
    const CLSID* class_id;
    const IID* iid;
    bool pass_out;
    HRESULT expected;
  };
  const Case cases[] = {
      {"null class id", nullptr, &IID_IClassFactory, true, E_POINTER},
      {"null interface id", &kCommandClass, nullptr, true, E_POINTER},
      {"null out pointer", &kCommandClass, &IID_IClassFactory, false, E_POINTER},
      {"another class id", &kNearlyCommandClass, &IID_IClassFactory, true,
       CLASS_E_CLASSNOTAVAILABLE},
      {"a factory asked for an interface it lacks", &kCommandClass, &IID_IExplorerCommand, true,
       E_NOINTERFACE},
      {"the factory as IUnknown", &kCommandClass, &IID_IUnknown, true, S_OK},
      {"the factory as IClassFactory", &kCommandClass, &IID_IClassFactory, true, S_OK},
  };
  for (const auto& c : cases) {
    void* out = kSentinel;
    HRESULT result = server.get_class_object(c.class_id, c.iid, c.pass_out ? &out : nullptr);
    bool ok = result == c.expected;
    // Only a real pointer is released; the sentinel or null would crash Release.
    if (SUCCEEDED(result)) {
      ok = ok && out != nullptr && out != kSentinel;
      if (out != nullptr && out != kSentinel) static_cast<IUnknown*>(out)->Release();
    } else if (c.class_id != nullptr && c.iid != nullptr && c.pass_out) {
      ok = ok && out == nullptr;  // cleared before failing
    }
    // Nothing may stay alive after the caller let go of what it got.
    ok = ok && server.can_unload_now() == S_OK;
    check(ok, std::string("DllGetClassObject: ") + c.name,
          "got " + hex(result) + ", expected " + hex(c.expected) +
              (out == nullptr ? ", out pointer cleared" : ", out pointer set"));
  }
}

void test_class_factory(const Server& server) {
  auto factory = server.factory();
  check(static_cast<bool>(factory), "DllGetClassObject gives a class factory");
  if (!factory) return;

  struct Case {
    const char* name;
    IUnknown* outer;
    const IID* iid;
    bool pass_out;
    HRESULT expected;
  };
  // The factory itself serves as the outer object: any non-null outer must be refused.
  const Case cases[] = {
      {"with an outer object", factory.get(), &IID_IExplorerCommand, true, CLASS_E_NOAGGREGATION},
      {"with a null out pointer", nullptr, &IID_IExplorerCommand, false, E_POINTER},
      {"with a null interface id", nullptr, nullptr, true, E_POINTER},
      {"for an interface the command lacks", nullptr, &IID_IClassFactory, true, E_NOINTERFACE},
      {"for IExplorerCommand", nullptr, &IID_IExplorerCommand, true, S_OK},
  };
  for (const auto& c : cases) {
    void* out = kSentinel;
    HRESULT result = create_instance(factory.get(), c.outer, c.iid, c.pass_out ? &out : nullptr);
    bool ok = result == c.expected;
    if (SUCCEEDED(result)) {
      ok = ok && out != nullptr && out != kSentinel;
      if (out != nullptr && out != kSentinel) static_cast<IUnknown*>(out)->Release();
    } else if (c.expected == E_NOINTERFACE) {
      ok = ok && out == nullptr;
    }
    check(ok, std::string("CreateInstance ") + c.name,
          "got " + hex(result) + ", expected " + hex(c.expected) +
              (out == nullptr ? ", out pointer cleared" : ", out pointer set"));
  }
}

void test_can_unload_now(const Server& server) {
  check_result(server.can_unload_now(), S_OK, "DllCanUnloadNow: S_OK with nothing alive");
  auto factory = server.factory();
  check_result(server.can_unload_now(), S_FALSE, "DllCanUnloadNow: S_FALSE while a factory lives");
  // The lock is taken through the factory before the factory is released, leaving the lock alone
  // to hold the library.
  factory->LockServer(TRUE);
  factory.reset();
  check_result(server.can_unload_now(), S_FALSE,
               "DllCanUnloadNow: S_FALSE under LockServer(TRUE) with no object left");
  // The temporary factory is destroyed at the end of this statement, before the next check, so
  // only the lock count changes between the two checks.
  server.factory()->LockServer(FALSE);
  check_result(server.can_unload_now(), S_OK,
               "DllCanUnloadNow: S_OK after the matching LockServer(FALSE)");
  auto command = server.command();
  check_result(server.can_unload_now(), S_FALSE,
               "DllCanUnloadNow: S_FALSE while a command object lives");
  command.reset();
  check_result(server.can_unload_now(), S_OK,
               "DllCanUnloadNow: S_OK once the command object is released");
}

void test_command_methods(const Server& server, const std::wstring& program,
                          IShellItemArray* items) {
  auto command = server.command();
  check(static_cast<bool>(command), "the factory makes a command object");
  if (!command) return;

  wchar_t* raw = nullptr;
  HRESULT result = command->GetTitle(items, &raw);
  CoTaskString title(raw);
  check(result == S_OK && title && std::wstring(title.get()) == L"Edit in Quillory",
        "GetTitle is \"Edit in Quillory\"", hex(result));

  raw = nullptr;
  result = command->GetIcon(items, &raw);
  CoTaskString icon(raw);
  // Icon locations take the form path,index; index 0 is the program's first icon.
  check(result == S_OK && icon && std::wstring(icon.get()) == program + L",0",
        "GetIcon is the program's first icon", icon ? to_utf8(icon.get()) : hex(result));

  // The tool tip is not wrapped in a CoTaskString: only the result is checked.
  raw = static_cast<wchar_t*>(kSentinel);
  check_result(command->GetToolTip(items, &raw), E_NOTIMPL, "GetToolTip is not implemented");

  GUID name{};
  result = command->GetCanonicalName(&name);
  check(result == S_OK && IsEqualGUID(name, kCommandClass), "GetCanonicalName is the class id",
        hex(result));

  for (IShellItemArray* selection : {static_cast<IShellItemArray*>(nullptr), items}) {
    // Seeded with a value the command should not report, so a GetState that leaves the state unset
    // fails the check.
    EXPCMDSTATE state = ECS_HIDDEN;
    result = command->GetState(selection, TRUE, &state);
    check(result == S_OK && state == ECS_ENABLED,
          selection ? "GetState is enabled for a selection" : "GetState is enabled for none",
          hex(result));
  }

  // Seeded with a flag the command does not report, for the same reason.
  EXPCMDFLAGS flags = ECF_HASSUBCOMMANDS;
  result = command->GetFlags(&flags);
  check(result == S_OK && flags == ECF_DEFAULT, "GetFlags is ECF_DEFAULT", hex(result));

  IEnumExplorerCommand* sub_commands = nullptr;
  check_result(command->EnumSubCommands(&sub_commands), E_NOTIMPL,
               "EnumSubCommands is not implemented");
}

void test_interfaces(const Server& server) {
  auto command = server.command();
  if (!command) return;
  // self is the identity every supported interface must map back to.
  IUnknown* self = identity(command.get());

  struct Case {
    const char* name;
    const IID* iid;
    bool supported;
  };
  const Case cases[] = {
      {"IUnknown", &IID_IUnknown, true},
      {"IExplorerCommand", &IID_IExplorerCommand, true},
      {"IAgileObject", &IID_IAgileObject, true},
      {"IMarshal", &IID_IMarshal, true},
      {"IClassFactory", &IID_IClassFactory, false},
      {"IDispatch", &IID_IDispatch, false},
      {"IShellExtInit", &IID_IShellExtInit, false},
      {"IContextMenu", &IID_IContextMenu, false},
      {"IObjectWithSite", &IID_IObjectWithSite, false},
      {"IExplorerCommandState", &IID_IExplorerCommandState, false},
  };
  for (const auto& c : cases) {
    void* out = kSentinel;
    HRESULT result = command->QueryInterface(*c.iid, &out);
    bool ok;
    if (c.supported) {
      // Each supported interface must answer with a pointer whose IUnknown is the command's own.
      ok = result == S_OK && out != nullptr && out != kSentinel &&
           identity(static_cast<IUnknown*>(out)) == self;
      if (SUCCEEDED(result)) static_cast<IUnknown*>(out)->Release();
    } else {
      // Unsupported interfaces must fail and clear the out pointer, not leave the sentinel.
      ok = result == E_NOINTERFACE && out == nullptr;
    }
    check(ok, std::string("QueryInterface for ") + c.name + (c.supported ? " answers" : " fails"),
          hex(result));
  }

  ComPtr<IMarshal> marshal;
  // Zeroed so that failing to get IMarshal also fails the comparison with the free-threaded
  // marshaler.
  CLSID unmarshaler{};
  if (SUCCEEDED(command->QueryInterface(IID_IMarshal, marshal.put_void()))) {
    marshal->GetUnmarshalClass(IID_IExplorerCommand, command.get(), MSHCTX_INPROC, nullptr,
                               MSHLFLAGS_NORMAL, &unmarshaler);
  }
  check(IsEqualCLSID(unmarshaler, kInProcFreeMarshaler), "IMarshal is the free-threaded marshaler");

  // Handed to a thread of another apartment, the object arrives as itself, not as a proxy.
  IStream* stream = nullptr;
  // The main thread is single-threaded; the new thread joins the multithreaded apartment, so the
  // handover crosses apartments.
  HRESULT result =
      CoMarshalInterThreadInterfaceInStream(IID_IExplorerCommand, command.get(), &stream);
  struct Handover {
    IStream* stream;
    IExplorerCommand* received = nullptr;
    // Starts as E_FAIL so that a failure to make the stream or the thread fails the check.
    HRESULT result = E_FAIL;
  } handover{stream};
  if (SUCCEEDED(result)) {
    UniqueHandle thread(CreateThread(
        nullptr, 0,
        [](void* parameter) -> DWORD {
          auto* h = static_cast<Handover*>(parameter);
          CoInitializeEx(nullptr, COINIT_MULTITHREADED);
          // Through a proxy, received would differ from command.get(); the free-threaded marshaler
          // hands over the raw pointer.
          h->result = CoGetInterfaceAndReleaseStream(h->stream, IID_IExplorerCommand,
                                                     reinterpret_cast<void**>(&h->received));
          EXPCMDFLAGS flags;
          if (SUCCEEDED(h->result)) h->result = h->received->GetFlags(&flags);
          // The thread drops its reference, but the pointer value stays in received for the
          // comparison; the main thread's own reference keeps the object alive.
          if (h->received != nullptr) h->received->Release();
          CoUninitialize();
          return 0;
        },
        &handover, 0, nullptr));
    // The wait is bounded at ten seconds.
    if (thread) WaitForSingleObject(thread.get(), 10'000);
  }
  check(SUCCEEDED(handover.result) && handover.received == command.get(),
        "another apartment gets the object itself and can call it", hex(handover.result));
}

void test_program_lookup(const Layout& layout, IShellItemArray* items) {
  struct Case {
    const char* name;
    std::wstring folder;
    std::wstring program;  // empty: not found
  };
  // Each folder holds its own copy of the library, so each case loads a separate module and its
  // own lookup.
  const Case cases[] = {
      {"beside the program", layout.app, join(layout.app, kProgramName)},
      {"one folder below the program, beside a folder named quillory.exe", layout.app_subfolder,
       join(layout.app, kProgramName)},
      {"copied away from the program", layout.away, L""},
      {"at a path longer than its 1024-unit buffer", layout.deep, L""},
  };
  for (const auto& c : cases) {
    const std::string where = std::string("library ") + c.name;
    Server server(join(c.folder, kDllName));
    check(server.loaded(), where + ": loads");
    if (!server.loaded()) continue;
    auto command = server.command();
    if (!command) continue;
    wchar_t* raw = nullptr;
    HRESULT result = command->GetIcon(items, &raw);
    CoTaskString icon(raw);
    if (!c.program.empty()) {
      check(result == S_OK && icon && icon.get() == c.program + L",0",
            where + ": GetIcon names the program", icon ? to_utf8(icon.get()) : hex(result));
    } else {
      // Without a program, GetIcon is E_NOTIMPL and Invoke is E_POINTER.
      check_result(result, E_NOTIMPL, where + ": GetIcon is E_NOTIMPL");
      check_result(command->Invoke(items, nullptr), E_POINTER, where + ": Invoke is E_POINTER");
    }
  }
}

void test_launches(const Layout& layout) {
  const auto& files = layout.files;
  auto without_paths = selection({L""});
  // The virtual item sits second, so start i must still carry file i: virtual items are skipped
  // without shifting the order.
  auto mixed = selection({files[0], L"", files[1], files[2]});
  check(mixed && without_paths, "the shell makes the selections");
  if (!mixed || !without_paths) return;

  const std::wstring dll = join(layout.app, kDllName);
  Server server(dll);
  auto command = server.command();
  if (!command) return;
  check_result(command->Invoke(nullptr, nullptr), E_POINTER, "Invoke without an item array");
  check_result(command->Invoke(without_paths.get(), nullptr), S_OK,
               "Invoke on a selection without file-system paths");

  ULONGLONG invoked = now();
  HRESULT result = command->Invoke(mixed.get(), nullptr);
  // Read right after Invoke: the first start comes without a pause, so at most one line may be
  // there.
  std::size_t started_on_return = read_launches(layout.app).size();
  check_result(result, S_OK, "Invoke on three files and a virtual item");
  check(started_on_return <= 1, "Invoke returns without waiting for the launches",
        std::to_string(started_on_return) + " started when it returned");

  // Explorer lets go: the thread still running in the library must keep it loaded.
  command.reset();
  // After FreeLibrary drops the test's reference, the same handle must still resolve, held only by
  // the launch thread.
  HMODULE module = server.module();
  server.unload();
  check(GetModuleHandleW(extended(dll).c_str()) == module,
        "the launch thread keeps the library loaded after its last release");

  std::vector<Launch> launches;
  // Waits up to ten seconds for three lines; the later checks report any shortfall.
  wait_until([&] { return (launches = read_launches(layout.app)).size() >= 3; }, 10'000);
  check(wait_until([&] { return GetModuleHandleW(extended(dll).c_str()) == nullptr; }, 5'000),
        "the library unloads once the launch thread has ended");
  Sleep(500);  // a stray extra start would have written its line by now
  launches = read_launches(layout.app);

  check(launches.size() == 3, "one start per file-system item, none for the virtual ones",
        std::to_string(launches.size()) + " starts");
  // The bound keeps the loop from indexing past a short log.
  for (std::size_t i = 0; i < std::min<std::size_t>(launches.size(), 3); ++i) {
    check(launches[i].argument_count == 1 && launches[i].argument == files[i],
          "start " + std::to_string(i + 1) + " has exactly the path of file " +
              std::to_string(i + 1) + " as its argument",
          std::to_string(launches[i].argument_count) +
              " arguments, first: " + to_utf8(launches[i].argument));
  }
  // The timing checks need all three starts.
  if (launches.size() < 3) return;

  double first = milliseconds_between(invoked, launches[0].created);
  double pause1 = milliseconds_between(launches[0].created, launches[1].created);
  double pause2 = milliseconds_between(launches[1].created, launches[2].created);
  std::printf("      starts: first %.0f ms after Invoke, then %.0f ms, then %.0f ms apart\n", first,
              pause1, pause2);
  // Wide tolerances: process creation under Wine adds its own delay on top of each pause.
  check(first >= -50 && first < 500, "the first start does not wait");
  // The windows bracket kFirstPauseMs and kLaterPauseMs: 900 ms within 880 to 1500, 250 ms within
  // 230 to 700.
  check(pause1 >= 880 && pause1 < 1500, "about 900 ms between the first and second start");
  check(pause2 >= 230 && pause2 < 700, "about 250 ms between the second and third start");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Exit code 2 marks a usage error, apart from the 1 of a failed run.
  if (argc != 2) {
    std::fprintf(stderr, "usage: shell_ext_test.exe <empty work folder>\n");
    return 2;
  }
  // Plain "\n" line ends, so the closing count line reads the same on any host.
  _setmode(_fileno(stdout), _O_BINARY);
  // Single-threaded apartment on the main thread, which the cross-apartment handover in
  // test_interfaces relies on.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  {
    Layout layout;
    bool laid_out = lay_out(argv[1], layout);
    check(laid_out, "lays out the program, the library copies and the files");
    if (!laid_out) return 1;
    // One selection of the first file, shared by the method and lookup tests.
    auto one_file = selection({layout.files.at(0)});
    {
      // This scope unloads the first copy before test_launches loads the same path, so that copy's
      // unload check sees only the launch thread's reference.
      Server server(join(layout.app, kDllName));
      check(server.loaded(), "the library loads and has DllGetClassObject and DllCanUnloadNow");
      if (server.loaded()) {
        test_exports(server);
        test_class_object(server);
        test_class_factory(server);
        test_can_unload_now(server);
        test_command_methods(server, join(layout.app, kProgramName), one_file.get());
        test_interfaces(server);
      }
    }
    test_program_lookup(layout, one_file.get());
    test_launches(layout);
  }
  CoUninitialize();
  // The closing count line, printed after every check has run.
  std::printf("%d passed, %d failed\n", g_passed, g_failed);
  std::fflush(stdout);
  return g_failed == 0 ? 0 : 1;
}
