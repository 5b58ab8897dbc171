#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "commands/dispatcher.h"
#include "platform/serve/guarded_server.h"

namespace quillory {

// The door for large payloads: the engine hands custom-scheme bodies between
// its processes in small pieces, so documents and files of many megabytes
// travel over loopback HTTP instead. Guarded like the test server: 127.0.0.1
// only, requests only from the pages' origin, and a secret token made anew
// for every run, which the pages learn through their own scheme and which is
// never logged. It carries only the commands whose requests or replies can
// be large; the rest stay on the scheme.
class TransferEndpoint {
 public:
  // Whether `command` may be sent through the endpoint.
  static bool carries(std::string_view command);

  // Told the name and window of every command the endpoint takes in.
  using CommandSeen = std::function<void(const std::string& name, const std::string& window)>;

  // Listens on a free loopback port; throws with the reason when it cannot.
  TransferEndpoint(Dispatcher& dispatcher, std::string page_origin,
                   std::size_t max_body = kMaxRequestBytes, CommandSeen seen = nullptr);

  // "http://127.0.0.1:N", without a trailing slash.
  const std::string& url() const { return url_; }
  // What the pages need to reach it: {"url", "token"}.
  Json address() const { return Json{{"url", url_}, {"token", token_}}; }

 private:
  void handle(SoupServerMessage* msg, const char* path, std::string body);

  Dispatcher& dispatcher_;
  CommandSeen seen_;
  std::string token_;
  GuardedServer server_;
  std::string url_;
};

// A secret of 32 random bytes from the system's generator, as hex.
std::string random_token();

}  // namespace quillory
