#pragma once

#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "app/event_hub.h"
#include "app/platform.h"

namespace quillory {

// The window side of the loopback test server: windows exist only as
// labels, events wait in a per-window outbox that the page polls, and
// dialogs take their answers from a queue the tests fill (null when empty);
// what would go to the system opener is recorded for the tests to take.
class HeadlessPlatform final : public Platform, public EventSink {
 public:
  void attach(EventHub& events) { events_ = &events; }
  // Makes a label known on first use, as opening a window would.
  void touch_window(const std::string& window);
  Json take_outbox(const std::string& window);
  void queue_dialog_answers(const Json& answers);
  bool ready(const std::string& window) const { return ready_.count(window) != 0; }
  // The paths and addresses handed to the opener since the last call, as {kind, target}.
  Json take_opened();

  void window_ready(const std::string& window) override { ready_.insert(window); }
  void minimize(const std::string&) override {}
  void toggle_maximize(const std::string& window) override;
  bool is_maximized(const std::string& window) override { return maximized_.count(window) != 0; }
  void request_close(const std::string& window) override;
  void destroy(const std::string& window) override;
  void start_drag(const std::string&) override {}
  Json inner_size(const std::string&) override { return Json{{"width", 1100}, {"height", 760}}; }
  std::string theme(const std::string&) override { return "light"; }
  void set_zoom(const std::string&, double) override {}
  void focus_main_window() override {}
  // Windows have no places here: the tests say where the pointer is and
  // which bands lie under it, and whether a ghost shows.
  void open_document_window(const std::string& label, std::optional<ScreenPoint>) override {
    touch_window(label);
  }
  void present(const std::string&) override {}
  std::optional<ScreenPoint> pointer() override { return pointer_; }
  std::vector<DropSite> drop_sites() override { return sites_; }
  void show_ghost(const GhostSpec& spec, std::shared_ptr<std::atomic<bool>>) override {
    ghost_ = spec.query;
  }
  void close_ghost() override { ghost_.reset(); }
  // {pointer: {x, y}, sites: [{window, left, top, right, bandBottom, clientLeft}]}
  void set_screen(const Json& screen);
  // The shown ghost's query, or null.
  Json ghost() const { return ghost_ ? Json(*ghost_) : Json(nullptr); }
  void message(const std::string&, const MessageRequest&, Answer done) override;
  void confirm(const std::string&, const ConfirmRequest&, Answer done) override;
  void open_dialog(const std::string&, const OpenRequest&, Answer done) override;
  void save_dialog(const std::string&, const SaveRequest&, Answer done) override;
  void open_path(const std::string& path) override {
    opened_.push_back({{"kind", "path"}, {"target", path}});
  }
  void open_url(const std::string& url) override {
    opened_.push_back({{"kind", "url"}, {"target", url}});
  }
  void reveal_path(const std::string&) override {}
  void print_to_pdf(const std::string& window, const PdfPrint& print, Answer done) override;

  void deliver(const std::string& window, const std::string& event, const Json& payload) override;

 private:
  Json next_answer();

  EventHub* events_ = nullptr;
  std::map<std::string, Json> outbox_;
  std::set<std::string> ready_;
  std::set<std::string> maximized_;
  std::deque<Json> answers_;
  Json opened_ = Json::array();
  std::optional<ScreenPoint> pointer_;
  std::vector<DropSite> sites_;
  std::optional<std::string> ghost_;
};

}  // namespace quillory
