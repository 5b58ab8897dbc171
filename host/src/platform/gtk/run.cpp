#include "platform/gtk/run.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <exception>

#include "app/host.h"
#include "app/launch_path.h"
#include "app/second_launches.h"
#include "app/single_instance.h"
#include "commands/command_table.h"
#include "platform/gtk/app_identity.h"
#include "platform/gtk/gtk_platform.h"
#include "platform/gtk/trace.h"
#include "platform/serve/transfer_endpoint.h"

namespace quillory {

namespace {

// Blocking workers for directory walks, spell checking and printing.
constexpr std::size_t kPoolThreads = 4;

// The origin of the embedded pages, the only one the transfer endpoint serves.
constexpr const char* kPageOrigin = "quillory://app";

}  // namespace

int run(int argc, char** argv) {
  // A vanished peer or a file-size limit must become an error, never the
  // death of a process holding unsaved work.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);

  std::vector<std::string> args(argv, argv + argc);
  auto cwd = current_directory();

  // Later launches can hand their files over while this one is still
  // starting: they are taken at once and handled on the main thread, in
  // order, once the main window exists.
  MainLoopExecutor main_loop;
  SecondLaunches second_launches(main_loop);
  std::unique_ptr<SingleInstance> instance;
  try {
    SingleInstance::Outcome outcome;
    instance = SingleInstance::acquire(SingleInstance::default_folder(kAppId),
                                       Handover{cwd.value_or(""), args}, outcome);
    if (outcome == SingleInstance::Outcome::HandedOver) return 0;
    instance->listen([&second_launches](Handover h) { second_launches.arrived(std::move(h)); });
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
  dispatcher.add("take_event_payload", Lane::File, [&platform](const Args& a, const Call& c) {
    auto json = platform.event_parcels().take(c.window, a.string("id"));
    if (!json) throw CommandError("This event payload was taken already or never existed.");
    return Reply::text(std::move(*json));
  });
  // Large documents and files travel over loopback; without it they still
  // go through the page scheme, only slower.
  std::unique_ptr<TransferEndpoint> endpoint;
  try {
    endpoint = std::make_unique<TransferEndpoint>(
        dispatcher, kPageOrigin, kMaxRequestBytes,
        [](const std::string& name, const std::string& window) {
          trace("command " + name + " " + window);
        });
    dispatcher.add("transfer_endpoint", Lane::Main, [&endpoint](const Args&, const Call&) {
      return Reply::value(endpoint->address());
    });
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quillory: no transfer endpoint: %s\n", e.what());
  }
  platform.attach(dispatcher, events);

  platform.open_window("main");
  second_launches.start([&host](const Handover& h) { handle_second_launch(host, h); });
  gtk_main();
  // The last window is gone: a launch from now on starts an instance of its own.
  instance.reset();
  second_launches.stop();
  return 0;
}

}  // namespace quillory
