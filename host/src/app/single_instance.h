#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quillory {

// What a later launch hands to the running instance.
struct Handover {
  std::string cwd;
  std::vector<std::string> argv;
};

// One running instance per user: the first process holds a lock file and
// listens on a Unix socket in the user's runtime folder; a later process
// finds the lock taken, hands its arguments and working directory over the
// socket and ends. Needs no session bus.
class SingleInstance {
 public:
  enum class Outcome { Primary, HandedOver };

  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Becomes the primary instance or hands `self` to the running one.
  // Throws std::runtime_error when neither is possible.
  static std::unique_ptr<SingleInstance> acquire(const std::string& folder, const Handover& self,
                                                 Outcome& outcome);

  // The per-user folder for the lock and socket: $XDG_RUNTIME_DIR/<app id>,
  // else a private folder in /tmp. Created with mode 0700 and checked to be
  // owned by this user.
  static std::string default_folder(const std::string& app_id);

  // Starts accepting hand-overs; on_handover runs on the listener thread.
  void listen(std::function<void(Handover)> on_handover);

 private:
  SingleInstance() = default;
  void serve(std::function<void(Handover)> on_handover);

  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::thread thread_;
};

// Wire form of a hand-over: magic, count, then length-prefixed byte strings
// (cwd first), so arguments that are not valid text survive the trip.
std::string encode_handover(const Handover& h);
std::optional<Handover> decode_handover(const std::string& bytes);

}  // namespace quillory
