#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "commands/reply.h"

namespace quillory {

// A response for the webview, independent of how it is carried.
struct WebResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::pair<std::string, std::string>> headers;
  std::vector<std::uint8_t> body;

  static WebResponse text(int status, std::string message);
};

// How a command's reply travels back to the page: 200 with JSON, raw bytes
// (application/octet-stream) or raw text (text/plain); an error is status 400
// with the error text as the body.
WebResponse reply_response(Reply reply);

}  // namespace quillory
