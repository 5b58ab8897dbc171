/*
 * Turns a command's Reply into a WebResponse: an error becomes 400 plain text, and bytes, text and
 * JSON become 200 bodies with matching content types.
 */
#include "commands/wire.h"

namespace quillory {

WebResponse WebResponse::text(int status, std::string message) {
  WebResponse r;
  r.status = status;
  r.content_type = "text/plain; charset=utf-8";
  r.body.assign(message.begin(), message.end());
  return r;
}

WebResponse reply_response(Reply reply) {
  // An error returns here, so it carries no Cache-Control header.
  if (reply.is_error()) return WebResponse::text(400, reply.error_text());
  WebResponse r;
  if (reply.is_bytes()) {
    r.content_type = "application/octet-stream";
    r.body = std::move(reply.raw());
  } else if (reply.is_text()) {
    r = WebResponse::text(200, std::move(reply.text()));
  } else {
    r.content_type = "application/json";
    // Compact dump; the replace handler substitutes invalid UTF-8 in strings instead of throwing.
    std::string text = reply.json().dump(-1, ' ', false, Json::error_handler_t::replace);
    r.body.assign(text.begin(), text.end());
  }
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

}  // namespace quillory
