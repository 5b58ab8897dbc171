/*
 * Picks the one window that receives a later launch's file and brings it forward. It then emits
 * the path to that window as a kept event, so a page that is still booting receives it.
 */
#include "app/host.h"

#include "app/launch_path.h"

namespace quillory {

void handle_second_launch(Host& host, const Handover& handover) {
  std::optional<std::string> receiver =
      host.events.has_window("main") ? std::optional<std::string>("main") : host.events.first_window();
  if (receiver == "main") {
    host.platform.focus_main_window();
  } else if (receiver) {
    try {
      host.platform.present(*receiver);
    } catch (const CommandError&) {
      // The file is still handed over; only the focusing is skipped.
    }
  }
  auto cwd = handover.cwd.empty() ? current_directory() : std::optional<std::string>(handover.cwd);
  // With no window at all, the path is dropped.
  if (auto path = launch_path(handover.argv, cwd); path && receiver) {
    host.events.emit("quillory:open-file", *path, receiver, /*keep_until_heard=*/true);
  }
}

}  // namespace quillory
