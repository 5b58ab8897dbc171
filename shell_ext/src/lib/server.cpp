#include "server.h"

#include <atomic>
#include <cstdint>

namespace quillory::shell_ext {
namespace {

std::atomic<HMODULE> g_module{nullptr};
std::atomic<std::int32_t> g_live_objects{0};
std::atomic<std::int32_t> g_server_locks{0};

}  // namespace

void remember_module(HMODULE module) { g_module.store(module); }
HMODULE this_module() { return g_module.load(); }

void object_created() { g_live_objects.fetch_add(1); }
void object_destroyed() { g_live_objects.fetch_sub(1); }

void lock_server(bool lock) {
  if (lock) {
    g_server_locks.fetch_add(1);
  } else {
    g_server_locks.fetch_sub(1);
  }
}

// An unmatched LockServer(FALSE) leaves the count below zero; that is no lock either.
bool can_unload() { return g_live_objects.load() <= 0 && g_server_locks.load() <= 0; }

}  // namespace quillory::shell_ext
