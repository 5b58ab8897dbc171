#include "commands/dispatcher.h"

#include <memory>

namespace quillory {

namespace {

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

Json parse_request_body(const std::string& name, const std::string& body) {
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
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
  if (!parsed.is_object()) {
    throw CommandError("invalid args for command `" + name + "`: expected a JSON object");
  }
  return parsed;
}

Dispatcher::Dispatcher(Executor& main, Executor& file, Executor& pool)
    : main_(main), file_(file), pool_(pool) {}

void Dispatcher::add(const std::string& name, Lane lane, SyncHandler handler) {
  commands_[name] = Entry{lane, std::move(handler), nullptr};
}

void Dispatcher::add_async(const std::string& name, AsyncHandler handler) {
  commands_[name] = Entry{Lane::Main, nullptr, std::move(handler)};
}

bool Dispatcher::has(const std::string& name) const { return commands_.count(name) != 0; }

void Dispatcher::dispatch(const std::string& name, std::string body, Call call,
                          Done on_reply) const {
  auto it = commands_.find(name);
  if (it == commands_.end()) {
    main_.post([name, on_reply] { on_reply(Reply::error("unknown command " + name)); });
    return;
  }
  const Entry& entry = it->second;
  Executor& main = main_;
  auto reply_on_main = [&main, on_reply](Reply r) {
    auto shared = std::make_shared<Reply>(std::move(r));
    main.post([on_reply, shared] { on_reply(std::move(*shared)); });
  };

  if (entry.async) {
    AsyncHandler handler = entry.async;
    main_.post([name, body = std::move(body), call = std::move(call), handler, on_reply] {
      Json object;
      Reply early = run_guarded(name, [&] {
        object = parse_request_body(name, body);
        return Reply::value(nullptr);
      });
      if (early.is_error()) return on_reply(std::move(early));
      try {
        Args args(name, object);
        handler(args, call, on_reply);
      } catch (const CommandError& e) {
        on_reply(Reply::error(e.text()));
      } catch (const std::exception& e) {
        on_reply(Reply::error("command " + name + " failed: " + e.what()));
      }
    });
    return;
  }

  Executor& lane = entry.lane == Lane::File ? file_ : entry.lane == Lane::Pool ? pool_ : main_;
  SyncHandler handler = entry.sync;
  lane.post([name, body = std::move(body), call = std::move(call), handler, reply_on_main] {
    reply_on_main(run_guarded(name, [&] {
      Json object = parse_request_body(name, body);
      return handler(Args(name, object), call);
    }));
  });
}

}  // namespace quillory
