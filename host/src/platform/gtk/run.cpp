#include "platform/gtk/run.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>

#include "app/host.h"
#include "app/launch_path.h"
#include "app/single_instance.h"
#include "commands/command_table.h"
#include "platform/gtk/app_identity.h"
#include "platform/gtk/gtk_platform.h"

namespace quillory {

namespace {

// Blocking workers for directory walks, spell checking and printing.
constexpr std::size_t kPoolThreads = 4;

}  // namespace

int run(int argc, char** argv) {
  // A vanished peer or a file-size limit must become an error, never the
  // death of a process holding unsaved work.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  std::vector<std::string> args(argv, argv + argc);
  auto cwd = current_directory();

  std::unique_ptr<SingleInstance> instance;
  try {
    SingleInstance::Outcome outcome;
    instance = SingleInstance::acquire(SingleInstance::default_folder(kAppId),
                                       Handover{cwd.value_or(""), args}, outcome);
    if (outcome == SingleInstance::Outcome::HandedOver) return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillory: %s\n", e.what());
    return 1;
  }

  // Global pointer positions and window placement need X11 (XWayland on Wayland).
  gdk_set_allowed_backends("x11");
  set_application_identity();
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "quillory: cannot open the display\n");
    return 1;
  }

  MainLoopExecutor main_loop;
  ThreadPool file_worker(1);
  ThreadPool pool(kPoolThreads);
  Folders folders = Folders::from_environment();
  GtkPlatform platform(folders.config, folders.data, folders.cache);
  if (!args.empty() && std::find(args.begin() + 1, args.end(), "--automation") != args.end()) {
    platform.enable_automation();
  }
  EventHub events(platform);
  Host host{folders, {}, platform, events};
  host.states.launch_path.with([&](auto& v) { v = launch_path(args, cwd); });

  Dispatcher dispatcher(main_loop, file_worker, pool);
  register_host_commands(dispatcher, host);
  platform.attach(dispatcher, events);

  instance->listen([&main_loop, &host](Handover handover) {
    main_loop.post([&host, h = std::move(handover)] { handle_second_launch(host, h); });
  });

  platform.open_window("main");
  gtk_main();
  return 0;
}

}  // namespace quillory
