#pragma once

namespace quillory {

// Runs the desktop program until its last window is gone.
int run(int argc, char** argv);

}  // namespace quillory
