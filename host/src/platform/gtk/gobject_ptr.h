/*
 * Smart pointers for GLib memory. GObjectPtr drops one GObject reference when destroyed; adopt
 * takes over a reference the caller already owns, retain adds one first, and GCharPtr frees a
 * g_malloc'd string.
 */
#pragma once

#include <glib-object.h>

#include <memory>

namespace quillory {

struct GObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) g_object_unref(object);
  }
};

// Owns one reference to a GObject.
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

template <typename T>
GObjectPtr<T> adopt(T* object) {
  return GObjectPtr<T>(object);
}

template <typename T>
GObjectPtr<T> retain(T* object) {
  if (object != nullptr) g_object_ref(object);
  return GObjectPtr<T>(object);
}

struct GFreeDeleter {
  void operator()(gpointer p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

}  // namespace quillory
