#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "files/kept_sources.h"

namespace quillory {

// A value behind its own mutex, held only for one take, insert or replace.
template <typename T>
class Guarded {
 public:
  template <typename F>
  auto with(F&& f) {
    std::lock_guard lock(mutex_);
    return f(value_);
  }

 private:
  std::mutex mutex_;
  T value_{};
};

// The three states every command and callback can reach. Each has its own
// mutex and no code holds two of them at once.
struct SharedStates {
  // The file named on this process's command line, handed out once.
  Guarded<std::optional<std::string>> launch_path;
  // A tab (as JSON text) waiting for the window that was opened for it.
  Guarded<std::map<std::string, std::string>> pending_tabs;
  // The source PDFs each window's tabs use, and those of tabs in transit.
  Guarded<PdfSourceUse> pdf_sources;
  // Stop flag of the running drag-ghost follower, if one runs.
  Guarded<std::shared_ptr<std::atomic<bool>>> ghost;
  // Numbers the windows opened after start-up ("win-0", "win-1", ...).
  std::atomic<unsigned long long> window_counter{0};

  std::string next_window_label() { return "win-" + std::to_string(window_counter.fetch_add(1)); }

  std::optional<std::string> take_launch_path() {
    return launch_path.with([](std::optional<std::string>& v) {
      std::optional<std::string> out;
      out.swap(v);
      return out;
    });
  }

  std::optional<std::string> take_pending_tab(const std::string& label) {
    return pending_tabs.with([&](std::map<std::string, std::string>& m) {
      std::optional<std::string> out;
      if (auto it = m.find(label); it != m.end()) {
        out = std::move(it->second);
        m.erase(it);
      }
      return out;
    });
  }
};

}  // namespace quillory
