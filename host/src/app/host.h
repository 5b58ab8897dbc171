#pragma once

#include "app/event_hub.h"
#include "app/folders.h"
#include "app/platform.h"
#include "app/shared_states.h"
#include "app/single_instance.h"

namespace quillory {

// Everything a command or callback can reach, owned for the process's life.
struct Host {
  Folders folders;
  SharedStates states;
  Platform& platform;
  EventHub& events;
};

// A later launch handed its arguments over: focus "main", then send the file
// it names, resolved against that launch's own working directory, to that
// one window (kept until its page listens). Only one window opens it: a
// second, unseen buffer of the same file elsewhere is how edits get lost.
// Without a main window the first other window takes its place.
void handle_second_launch(Host& host, const Handover& handover);

}  // namespace quillory
