/*
 * Keeps the headless platform's per-window state in memory. Events bound for a window pile up in
 * its outbox until `take_outbox` hands the whole array over and forgets it. Dialog calls answer at
 * once from a first-in, first-out queue of test answers. `set_screen` replaces the pointer and
 * drop sites that the drag code reads. Window lifetime is reported to the attached `EventHub`:
 * `touch_window` announces a label the hub does not know yet, and `destroy` drops readiness and
 * pending events before announcing the close; before `attach`, hub calls are skipped.
 */
#include "platform/serve/headless_platform.h"

namespace quillory {

// Only unknown labels are announced, so many requests from one window open it once.
void HeadlessPlatform::touch_window(const std::string& window) {
  if (events_ != nullptr && !events_->has_window(window)) events_->window_opened(window);
}

// Erasing the entry means each queued event reaches exactly one poll; a window with nothing
// pending gets an empty array, not null.
Json HeadlessPlatform::take_outbox(const std::string& window) {
  auto it = outbox_.find(window);
  if (it == outbox_.end()) return Json::array();
  Json out = std::move(it->second);
  outbox_.erase(it);
  return out;
}

// Appends each element in order behind any answers still waiting; the test server calls this only
// with an array.
void HeadlessPlatform::queue_dialog_answers(const Json& answers) {
  for (const Json& a : answers) answers_.push_back(a);
}

// Reassigning after the move makes the next call start from an empty array instead of a moved-from
// value.
Json HeadlessPlatform::take_opened() {
  Json out = std::move(opened_);
  opened_ = Json::array();
  return out;
}

// Answers are used oldest first; an empty queue yields null, which each dialog method then
// interprets.
Json HeadlessPlatform::next_answer() {
  if (answers_.empty()) return nullptr;
  Json a = std::move(answers_.front());
  answers_.pop_front();
  return a;
}

// Missing or non-numeric fields read as 0, for example {"pointer":{"x":5}} gives a pointer at (5,
// 0) and no sites.
void HeadlessPlatform::set_screen(const Json& screen) {
  auto number = [](const Json& o, const char* key) {
    return o.contains(key) && o[key].is_number() ? o[key].get<double>() : 0.0;
  };
  // The pointer is cleared first, so a screen without a "pointer" object means no pointer at all.
  pointer_.reset();
  if (screen.contains("pointer") && screen["pointer"].is_object()) {
    pointer_ = ScreenPoint{number(screen["pointer"], "x"), number(screen["pointer"], "y")};
  }
  sites_.clear();
  if (!screen.contains("sites") || !screen["sites"].is_array()) return;
  for (const Json& s : screen["sites"]) {
    // Sites without a string window are skipped rather than failing the whole screen.
    if (!s.is_object() || !s.contains("window") || !s["window"].is_string()) continue;
    sites_.push_back({s["window"].get<std::string>(), number(s, "left"), number(s, "top"),
                      number(s, "right"), number(s, "bandBottom"), number(s, "clientLeft")});
  }
}

void HeadlessPlatform::toggle_maximize(const std::string& window) {
  // `erase` returns 0 when the window was not maximized, and only then is it inserted, so each
  // call flips the state.
  if (!maximized_.erase(window)) maximized_.insert(window);
}

void HeadlessPlatform::request_close(const std::string& window) {
  // A page listening for the close request decides for itself; otherwise the window closes at
  // once.
  if (events_ != nullptr && events_->listens(window, "quillory:close-requested")) {
    events_->emit("quillory:close-requested", nullptr, window);
  } else {
    destroy(window);
  }
}

void HeadlessPlatform::destroy(const std::string& window) {
  ready_.erase(window);
  outbox_.erase(window);
  if (events_ != nullptr) events_->window_closed(window);
}

void HeadlessPlatform::message(const std::string&, const MessageRequest&, Answer done) {
  done(Reply::value(next_answer()));
}

void HeadlessPlatform::confirm(const std::string&, const ConfirmRequest&, Answer done) {
  Json a = next_answer();
  // Anything but a queued `true`, including null from an empty queue, counts as declining.
  done(Reply::value(a.is_boolean() && a.get<bool>()));
}

void HeadlessPlatform::open_dialog(const std::string&, const OpenRequest&, Answer done) {
  done(Reply::value(next_answer()));
}

void HeadlessPlatform::save_dialog(const std::string&, const SaveRequest&, Answer done) {
  done(Reply::value(next_answer()));
}

void HeadlessPlatform::print_to_pdf(const std::string&, const PdfPrint&, Answer) {
  throw CommandError("Printing needs the desktop program: the test server has no webview.");
}

void HeadlessPlatform::deliver(const std::string& window, const std::string& event,
                               const Json& payload) {
  // `operator[]` creates a null entry for a new window, which the next line turns into an array.
  Json& box = outbox_[window];
  if (!box.is_array()) box = Json::array();
  box.push_back(Json{{"event", event}, {"payload", payload}});
}

}  // namespace quillory
