#pragma once

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "app/random_token.h"
#include "commands/dispatcher.h"
#include "platform/serve/guarded_server.h"

namespace quillory {

// The door for large payloads: the engine hands custom-scheme bodies between
// its processes in small pieces, so documents and files of many megabytes
// travel over loopback HTTP instead. Guarded like the test server: 127.0.0.1
// only, requests only from the pages' origin, and a secret token made anew
// for every run, which the pages learn through their own scheme and which is
// never logged. It carries only the commands whose requests or replies can
// be large; the rest stay on the scheme. It serves from a thread of its own,
// so a transfer never waits for the window system's loop: file commands go
// from their worker straight back to it.
class TransferEndpoint {
 public:
  // The content type of a text reply (UTF-8, exactly the file's bytes).
  static constexpr const char* kTextReplyType = "application/x-quillory-text";

  // Whether `command` may be sent through the endpoint.
  static bool carries(std::string_view command);

  // Told the name and window of every command the endpoint takes in.
  using CommandSeen = std::function<void(const std::string& name, const std::string& window)>;

  // Listens on a free loopback port; throws with the reason when it cannot.
  TransferEndpoint(Dispatcher& dispatcher, std::string page_origin,
                   std::size_t max_body = kMaxRequestBytes, CommandSeen seen = nullptr);
  ~TransferEndpoint();
  TransferEndpoint(const TransferEndpoint&) = delete;
  TransferEndpoint& operator=(const TransferEndpoint&) = delete;

  // "http://127.0.0.1:N", without a trailing slash.
  const std::string& url() const { return url_; }
  // What the pages need to reach it: {"url", "token"}.
  Json address() const { return Json{{"url", url_}, {"token", token_}}; }

 private:
  void serve(GuardedServer::Options options, std::promise<std::string>& listening);
  void handle(SoupServerMessage* msg, const char* path, std::string body);

  Dispatcher& dispatcher_;
  CommandSeen seen_;
  std::string token_;
  GMainContext* context_;
  GMainLoop* loop_;
  // Where the answers of commands are sent: the endpoint's own loop.
  std::shared_ptr<ContextExecutor> replies_;
  std::string url_;
  std::thread thread_;
};

}  // namespace quillory
