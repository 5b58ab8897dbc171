/*
 * Declares the class factory for command objects. It is reference counted, and its private
 * destructor means it can be freed only by its last Release.
 */
#pragma once

#include <windows.h>

#include <unknwn.h>

#include <atomic>

namespace quillory::shell_ext {

// Creates command objects; counts as a live object while it exists.
class ClassFactory final : public IClassFactory {
 public:
  ClassFactory();
  ClassFactory(const ClassFactory&) = delete;
  ClassFactory& operator=(const ClassFactory&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  // Private, so only Release deletes the factory, when the last reference goes.
  ~ClassFactory();

  // Starts at 1 for the creator's reference. It is atomic because AddRef and Release may come from
  // several threads.
  std::atomic<ULONG> references_{1};
};

}  // namespace quillory::shell_ext
