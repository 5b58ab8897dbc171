/*
 * Holds oversized event payloads in one mutex-guarded deque, oldest first, and builds the script
 * that hands an event to a page. event_script puts JSON of up to kInlineLimit bytes inline.
 * Anything larger becomes a parcel through put, and the script carries only its id, which take
 * redeems once for the same window.
 */
#include "app/event_parcels.h"

#include <algorithm>

#include "app/random_token.h"

namespace quillory {

std::string EventParcels::put(const std::string& window, std::string json) {
  // Made before locking; if it throws, nothing has changed.
  std::string id = random_token();
  std::lock_guard lock(mutex_);
  auto mine = [&](const Parcel& p) { return p.window == window; };
  // The oldest parcel comes first, so a window's 17th untaken parcel evicts its first one.
  if (std::count_if(parcels_.begin(), parcels_.end(), mine) >= static_cast<long>(kMaxPerWindow)) {
    parcels_.erase(std::find_if(parcels_.begin(), parcels_.end(), mine));
  }
  parcels_.push_back({id, window, std::move(json)});
  return id;
}

std::optional<std::string> EventParcels::take(const std::string& window, const std::string& id) {
  std::lock_guard lock(mutex_);
  auto it = std::find_if(parcels_.begin(), parcels_.end(),
                         [&](const Parcel& p) { return p.id == id && p.window == window; });
  if (it == parcels_.end()) return std::nullopt;
  std::string json = std::move(it->json);
  parcels_.erase(it);
  return json;
}

void EventParcels::drop_window(const std::string& window) {
  std::lock_guard lock(mutex_);
  parcels_.erase(std::remove_if(parcels_.begin(), parcels_.end(),
                                [&](const Parcel& p) { return p.window == window; }),
                 parcels_.end());
}

std::string event_script(const std::string& window, const std::string& event, const Json& payload,
                         EventParcels& parcels) {
  std::string head = "window.__quilloryEvent&&window.__quilloryEvent(" + Json(event).dump(-1, ' ', true) + ",";
  // ASCII-only JSON is also a valid script literal.
  std::string inline_json = payload.dump(-1, ' ', true, Json::error_handler_t::replace);
  // The limit is measured on the escaped ASCII form: a 70,000-byte dump exceeds 65,536 and goes by
  // id, and the parcel itself is then dumped without escaping.
  if (inline_json.size() <= EventParcels::kInlineLimit) return head + inline_json + ")";
  std::string id = parcels.put(window, payload.dump(-1, ' ', false, Json::error_handler_t::replace));
  return head + "null," + Json(id).dump() + ")";
}

}  // namespace quillory
