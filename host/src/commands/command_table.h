#pragma once

#include "app/host.h"
#include "commands/dispatcher.h"

namespace quillory {

// The one table of host commands the document UI may call.
void register_host_commands(Dispatcher& dispatcher, Host& host);

}  // namespace quillory
