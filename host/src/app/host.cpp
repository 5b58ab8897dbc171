#include "app/host.h"

#include "app/launch_path.h"

namespace quillory {

void handle_second_launch(Host& host, const Handover& handover) {
  host.platform.focus_main_window();
  auto cwd = handover.cwd.empty() ? current_directory() : std::optional<std::string>(handover.cwd);
  if (auto path = launch_path(handover.argv, cwd)) {
    host.events.emit("quillory:open-file", *path, std::nullopt, /*keep_until_heard=*/true);
  }
}

}  // namespace quillory
