#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "commands/args.h"
#include "commands/executors.h"
#include "commands/reply.h"

namespace quillory {

// Where a command runs. File: one worker, in request order (the quick file
// and state commands; keeps the window system responsive during a large read).
// Main: the window system's thread (window control, dialogs). Pool: blocking
// workers (directory walks, spell checking, printing).
enum class Lane { File, Main, Pool };

// Implicit arguments supplied by the host, never by the JSON object.
struct Call {
  std::string window;  // label of the calling window
};

// A request as it arrived: a JSON object, or a frame (u32 little-endian
// length, that many bytes of JSON object, then the raw bytes of the one
// argument the object names under "$payload"). The loopback transfer
// endpoint carries the JSON object apart, in `args`: the body is then the
// raw payload itself, so a large one is never copied into a frame.
struct Request {
  std::string body;
  bool framed = false;
  std::optional<std::string> args;
};

// The content type that marks a framed request.
inline constexpr const char* kFrameContentType = "application/x-quillory-frame";

using Done = std::function<void(Reply)>;
using SyncHandler = std::function<Reply(const Args&, const Call&)>;
// Runs on the main thread and answers later by calling done there.
using AsyncHandler = std::function<void(const Args&, const Call&, Done)>;

// Largest request body the transports accept: well above a canvas PDF drawn
// over a large scanned PDF, sent as a JSON byte list.
constexpr std::size_t kMaxRequestBytes = std::size_t{1} << 30;

class Dispatcher {
 public:
  Dispatcher(Executor& main, Executor& file, Executor& pool);

  void add(const std::string& name, Lane lane, SyncHandler handler);
  void add_async(const std::string& name, AsyncHandler handler);
  bool has(const std::string& name) const;

  // Decodes the JSON body and runs the command on its lane; on_reply is
  // always called exactly once, on `replies` (the main executor when none).
  void dispatch(const std::string& name, Request request, Call call, Done on_reply,
                std::shared_ptr<Executor> replies = nullptr) const;

 private:
  struct Entry {
    Lane lane;
    SyncHandler sync;
    AsyncHandler async;
  };

  Executor& main_;
  Executor& file_;
  Executor& pool_;
  std::map<std::string, Entry, std::less<>> commands_;
};

// Parses a request body into the argument object; an empty body means {}.
// Throws CommandError with a clear text for anything else.
Json parse_request_body(const std::string& name, std::string_view body);

// Splits a framed request into its argument object and payload.
Json parse_frame(const std::string& name, const std::string& body, std::optional<Payload>& payload);

// The argument object of any request form, and its payload if it has one.
Json parse_request(const std::string& name, const Request& request, std::optional<Payload>& payload);

}  // namespace quillory
