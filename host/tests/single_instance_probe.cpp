// A process that claims the single instance in a given folder. As the
// primary it prints "primary", then one JSON line per hand-over received,
// and ends after the number of hand-overs given by PROBE_EXPECT (default 1).
// Otherwise it hands its own arguments over and prints "handed-over".

#include <cstdio>
#include <cstdlib>
#include <future>

#include <nlohmann/json.hpp>

#include "app/launch_path.h"
#include "app/single_instance.h"

int main(int argc, char** argv) {
  using namespace quillory;
  if (argc < 2) return 2;
  std::vector<std::string> args(argv + 1, argv + argc);  // folder stands in for the program
  try {
    SingleInstance::Outcome outcome;
    auto inst = SingleInstance::acquire(argv[1], Handover{current_directory().value_or(""), args}, outcome);
    if (outcome == SingleInstance::Outcome::HandedOver) {
      std::puts("handed-over");
      return 0;
    }
    std::puts("primary");
    std::fflush(stdout);
    int expect = std::getenv("PROBE_EXPECT") ? std::atoi(std::getenv("PROBE_EXPECT")) : 1;
    std::promise<void> done;
    int seen = 0;
    inst->listen([&](Handover h) {
      nlohmann::json line{{"cwd", h.cwd}, {"argv", h.argv}};
      std::puts(line.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace).c_str());
      std::fflush(stdout);
      if (++seen == expect) done.set_value();
    });
    done.get_future().wait();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
