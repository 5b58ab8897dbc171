/*
 * Turns a named request into a reply by looking up the registered handler and parsing the
 * arguments into a JSON object plus an optional raw payload. The handler runs on the executor its
 * lane selects, and the Reply is posted to the given replies executor, or to main when none is
 * given. Requests come in three shapes: a framed body, a body that is itself the JSON arguments,
 * or separate JSON args with the body as payload. Unknown names, parse errors and handler
 * exceptions all come back as error replies through the same path.
 */
#include "commands/dispatcher.h"

#include <memory>

namespace quillory {

namespace {

// CommandError text goes out unchanged, other std::exception types get a "command NAME failed: "
// prefix, and anything else gets just "command NAME failed".
Reply run_guarded(const std::string& name, const std::function<Reply()>& work) {
  try {
    return work();
  } catch (const CommandError& e) {
    return Reply::error(e.text());
  } catch (const std::exception& e) {
    return Reply::error("command " + name + " failed: " + e.what());
  } catch (...) {
    return Reply::error("command " + name + " failed");
  }
}

}  // namespace

Json parse_request_body(const std::string& name, std::string_view body) {
  // A blank or whitespace-only body counts as an empty object, so commands without arguments may
  // send nothing.
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return Json::object();
  Json parsed;
  try {
    parsed = Json::parse(body);
  } catch (const Json::parse_error& e) {
    // Drop the library's "[json.exception...] " tag; keep its position text.
    std::string what = e.what();
    if (auto end = what.find("] "); what.rfind("[json.", 0) == 0 && end != std::string::npos) {
      what.erase(0, end + 2);
    }
    throw CommandError("invalid JSON body for command `" + name + "`: " + what);
  }
  // Valid JSON that is not an object, such as an array or a number, is still refused.
  if (!parsed.is_object()) {
    throw CommandError("invalid args for command `" + name + "`: expected a JSON object");
  }
  return parsed;
}

// A frame holds a 4-byte little-endian length, that many bytes of JSON args, and then the payload.
// With bytes 14 00 00 00, bytes 4 to 23 are the JSON and byte 24 onward is the payload. The JSON
// must name the payload key under "$payload", which is removed before the handler sees the object.
Json parse_frame(const std::string& name, const std::string& body, std::optional<Payload>& payload) {
  auto bad = [&](const char* what) {
    return CommandError("invalid request frame for command `" + name + "`: " + what);
  };
  if (body.size() < 4) throw bad("too short");
  std::size_t length = 0;
  for (int i = 0; i < 4; ++i) length |= std::size_t(static_cast<unsigned char>(body[i])) << (8 * i);
  // body.size() is at least 4 here, so body.size() - 4 cannot wrap around.
  if (length > body.size() - 4) throw bad("the arguments run past the end");
  Json object = parse_request_body(name, std::string_view(body).substr(4, length));
  auto key = object.find("$payload");
  if (key == object.end() || !key->is_string()) throw bad("no \"$payload\" key");
  // The payload view points into body, so it stays valid only while that request string lives.
  payload = Payload{key->get<std::string>(), std::string_view(body).substr(4 + length)};
  object.erase(key);
  return object;
}

Json parse_request(const std::string& name, const Request& request, std::optional<Payload>& payload) {
  if (request.framed) return parse_frame(name, request.body, payload);
  // Without separate args, the body is the JSON arguments and there is no payload.
  if (!request.args) return parse_request_body(name, request.body);
  Json object = parse_request_body(name, *request.args);
  auto key = object.find("$payload");
  if (key == object.end()) {
    // Args without a "$payload" key are accepted only with an empty body.
    if (!request.body.empty()) {
      throw CommandError("invalid request for command `" + name + "`: a body without a \"$payload\" key");
    }
    return object;
  }
  if (!key->is_string()) {
    throw CommandError("invalid request for command `" + name + "`: \"$payload\" is not a key");
  }
  payload = Payload{key->get<std::string>(), request.body};
  object.erase(key);
  return object;
}

Dispatcher::Dispatcher(Executor& main, Executor& file, Executor& pool)
    : main_(main), file_(file), pool_(pool) {}

void Dispatcher::add(const std::string& name, Lane lane, SyncHandler handler) {
  // Adding an existing name replaces its entry; a sync entry has no async handler.
  commands_[name] = Entry{lane, std::move(handler), nullptr};
}

void Dispatcher::add_async(const std::string& name, AsyncHandler handler) {
  // Async handlers always start on the main executor, whatever lane a sync entry would use.
  commands_[name] = Entry{Lane::Main, nullptr, std::move(handler)};
}

bool Dispatcher::has(const std::string& name) const { return commands_.count(name) != 0; }

void Dispatcher::dispatch(const std::string& name, Request request, Call call, Done done,
                          std::shared_ptr<Executor> replies) const {
  // Replies hop to their executor; the main executor runs a task at once
  // when already on the main thread.
  Executor& main = main_;
  // The reply is moved into a shared_ptr so the posted task carries it without copying the Reply
  // itself.
  Done on_reply = [&main, replies, done](Reply r) {
    auto shared = std::make_shared<Reply>(std::move(r));
    Executor& answer = replies ? *replies : main;
    answer.post([done, shared] { done(std::move(*shared)); });
  };
  auto it = commands_.find(name);
  // Unknown names are still answered through on_reply, so they reach the same reply executor as
  // any other result.
  if (it == commands_.end()) return on_reply(Reply::error("unknown command " + name));
  const Entry& entry = it->second;

  if (entry.async) {
    AsyncHandler handler = entry.async;
    // The request and call are moved into the task, so parsing happens on main and not on the
    // caller's thread.
    main_.post([name, request = std::move(request), call = std::move(call), handler, on_reply] {
      Json object;
      std::optional<Payload> payload;
      // Parse errors are caught by run_guarded and answered at once, and the handler is never
      // called.
      Reply early = run_guarded(name, [&] {
        object = parse_request(name, request, payload);
        return Reply::value(nullptr);
      });
      if (early.is_error()) return on_reply(std::move(early));
      try {
        // args refers to object and payload, which are locals of this task, so it is destroyed
        // when the handler returns, even if the handler answers later.
        Args args(name, object, payload ? &*payload : nullptr);
        handler(args, call, on_reply);
      } catch (const CommandError& e) {
        // Exceptions thrown while building Args or inside the handler's own body are answered here
        // with the same texts run_guarded uses.
        on_reply(Reply::error(e.text()));
      } catch (const std::exception& e) {
        on_reply(Reply::error("command " + name + " failed: " + e.what()));
      }
    });
    return;
  }

  // Lane::Main, like any lane other than File or Pool, runs on the main executor.
  Executor& lane = entry.lane == Lane::File ? file_ : entry.lane == Lane::Pool ? pool_ : main_;
  SyncHandler handler = entry.sync;
  // Parsing, building Args and the handler all run inside run_guarded on the chosen lane, so any
  // throw there becomes an error reply.
  lane.post([name, request = std::move(request), call = std::move(call), handler, on_reply] {
    on_reply(run_guarded(name, [&] {
      std::optional<Payload> payload;
      Json object = parse_request(name, request, payload);
      return handler(Args(name, object, payload ? &*payload : nullptr), call);
    }));
  });
}

}  // namespace quillory
