#include "platform/serve/transfer_endpoint.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "assets/page_server.h"

namespace quillory {

namespace {

constexpr std::array<std::string_view, 6> kCarried = {
    "read_text", "read_binary", "write_text", "write_binary", "drop_tab", "take_pending_tab"};

constexpr const char* kIpcPrefix = "/__ipc/";

}  // namespace

std::string random_token() {
  std::array<unsigned char, 32> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error(std::string("no random bytes: ") + std::strerror(errno));
    filled += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char b : bytes) {
    hex.push_back(kHex[b >> 4]);
    hex.push_back(kHex[b & 15]);
  }
  return hex;
}

bool TransferEndpoint::carries(std::string_view command) {
  for (std::string_view c : kCarried) {
    if (c == command) return true;
  }
  return false;
}

TransferEndpoint::TransferEndpoint(Dispatcher& dispatcher, std::string page_origin,
                                   std::size_t max_body, CommandSeen seen)
    : dispatcher_(dispatcher),
      seen_(std::move(seen)),
      token_(random_token()),
      server_(GuardedServer::Options{token_, max_body, std::move(page_origin), true, true, nullptr},
              [this](SoupServerMessage* msg, const char* path, std::string body) {
                handle(msg, path, std::move(body));
              }) {
  url_ = server_.listen(0);
}

void TransferEndpoint::handle(SoupServerMessage* msg, const char* path, std::string body) {
  if (std::strcmp(soup_server_message_get_method(msg), "POST") != 0) {
    return respond(msg, WebResponse::text(405, "Host commands are sent with POST."));
  }
  std::string name = g_str_has_prefix(path, kIpcPrefix) ? path + std::strlen(kIpcPrefix) : "";
  if (!carries(name)) return respond(msg, WebResponse::text(404, "Not found"));

  SoupMessageHeaders* in = soup_server_message_get_request_headers(msg);
  Request request{std::move(body), false, std::nullopt};
  if (const char* args = soup_message_headers_get_one(in, "X-Quillory-Args")) {
    auto decoded = percent_decode(args);
    if (!decoded) return respond(msg, WebResponse::text(400, "The arguments of " + name + " are malformed."));
    request.args = std::move(*decoded);
  } else {
    const char* type = soup_message_headers_get_content_type(in, nullptr);
    request.framed = type != nullptr && std::strcmp(type, kFrameContentType) == 0;
  }
  const char* header = soup_message_headers_get_one(in, "X-Quillory-Window");
  std::string window = header != nullptr && *header != '\0' ? header : "main";
  if (seen_) seen_(name, window);

  soup_server_message_pause(msg);
  g_object_ref(msg);
  dispatcher_.dispatch(name, std::move(request), Call{window},
                       [msg](Reply reply) {
                         respond(msg, reply_response(std::move(reply)));
                         soup_server_message_unpause(msg);
                         g_object_unref(msg);
                       });
}

}  // namespace quillory
