/*
 * Decides whether to save energy by asking the system bus two things: UPower's OnBattery and the
 * active power profile. get_property makes the synchronous Properties.Get call and unwraps the
 * variant. on_battery and power_saver_profile read that value, and energy_saver_active combines
 * both answers over one bus connection.
 */
#include "app/power.h"

#include <gio/gio.h>

#include <cstring>
#include <optional>
#include <string>

namespace quillory {

namespace {

// Applies per call, so a silent service costs at most 1.5 s for each property read.
constexpr int kTimeoutMs = 1500;

// Reads one property over the system bus; nothing on any failure.
GVariant* get_property(GDBusConnection* bus, const char* service, const char* object,
                       const char* interface, const char* property) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      bus, service, object, "org.freedesktop.DBus.Properties", "Get",
      g_variant_new("(ss)", interface, property), G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE,
      kTimeoutMs, nullptr, &error);
  if (reply == nullptr) {
    g_clear_error(&error);
    return nullptr;
  }
  GVariant* value = nullptr;
  // The caller owns the unwrapped value and must unref it; the outer reply is released here.
  g_variant_get(reply, "(v)", &value);
  g_variant_unref(reply);
  return value;
}

std::optional<bool> on_battery(GDBusConnection* bus) {
  GVariant* v = get_property(bus, "org.freedesktop.UPower", "/org/freedesktop/UPower",
                             "org.freedesktop.UPower", "OnBattery");
  if (v == nullptr) return std::nullopt;
  std::optional<bool> out;
  // A non-boolean answer counts as unknown, the same as no answer.
  if (g_variant_is_of_type(v, G_VARIANT_TYPE_BOOLEAN)) out = g_variant_get_boolean(v);
  g_variant_unref(v);
  return out;
}

bool power_saver_profile(GDBusConnection* bus) {
  // The daemon answers under its current name and, on older systems, its former one.
  static constexpr const char* kNames[][2] = {
      {"org.freedesktop.UPower.PowerProfiles", "/org/freedesktop/UPower/PowerProfiles"},
      {"net.hadess.PowerProfiles", "/net/hadess/PowerProfiles"}};
  for (const auto& name : kNames) {
    GVariant* v = get_property(bus, name[0], name[1], name[0], "ActiveProfile");
    // The next name is asked only when this one gave no answer; the first answer decides.
    if (v == nullptr) continue;
    bool saver = g_variant_is_of_type(v, G_VARIANT_TYPE_STRING) &&
                 std::strcmp(g_variant_get_string(v, nullptr), "power-saver") == 0;
    g_variant_unref(v);
    return saver;
  }
  return false;
}

}  // namespace

bool energy_saver_active() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (bus == nullptr) {
    g_clear_error(&error);
    return false;
  }
  // && short-circuits, so the profile is queried only on battery. An unknown battery state counts
  // as not on battery.
  bool active = on_battery(bus).value_or(false) && power_saver_profile(bus);
  g_object_unref(bus);
  return active;
}

}  // namespace quillory
