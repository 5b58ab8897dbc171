// The loopback transfer endpoint with real HTTP requests: who is let in, what
// it carries, and large bodies in both directions through the real commands.

#include "platform/serve/transfer_endpoint.h"

#include <gtest/gtest.h>
#include <libsoup/soup.h>

#include <atomic>
#include <fstream>
#include <map>
#include <thread>

#include "app/event_hub.h"
#include "app/host.h"
#include "commands/command_table.h"
#include "platform/serve/headless_platform.h"
#include "temp_dir.h"

namespace quillory {
namespace {

// The origin the endpoint is built for. Only requests whose Origin header carries it are served.
constexpr const char* kOrigin = "quillory://app";

struct Answer {
  guint status = 0;
  std::string body;
  std::map<std::string, std::string> headers;
};

struct Ask {
  std::string method = "POST";
  std::string path;
  std::map<std::string, std::string> headers;
  std::string body;
};

class TransferEndpointTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so dir_, the platform, the events and the executors
  // exist before dispatcher_, host_ and endpoint_ use them.
  TransferEndpointTest()
      : events_(platform_),
        dispatcher_(main_, file_, pool_),
        host_{Folders{dir_ / "config", dir_ / "data", ""}, {}, platform_, events_},
        endpoint_(dispatcher_, kOrigin) {
    platform_.attach(events_);
    register_host_commands(dispatcher_, host_);
  }

  // Sends from another thread while this one runs the main loop, where
  // window commands are answered.
  Answer send(const Ask& ask) {
    // done is atomic because the client thread sets it. g_main_context_wakeup makes the blocking
    // iteration return, so the loop checks done again.
    Answer answer;
    std::atomic<bool> done = false;
    std::thread client([&] {
      answer = fetch(ask);
      done = true;
      g_main_context_wakeup(nullptr);
    });
    while (!done) g_main_context_iteration(nullptr, TRUE);
    client.join();
    return answer;
  }

  // Sends from this thread and waits, with the main loop standing still.
  Answer fetch(const Ask& ask) {
    Answer answer;
    // A private context, pushed as this thread's default, runs the synchronous send. The default
    // main loop is therefore not turned while this call waits.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    SoupSession* session = soup_session_new_with_options("timeout", 30, nullptr);
    SoupMessage* msg = soup_message_new(ask.method.c_str(), (endpoint_.url() + ask.path).c_str());
    SoupMessageHeaders* out = soup_message_get_request_headers(msg);
    for (const auto& [name, value] : ask.headers) soup_message_headers_replace(out, name.c_str(), value.c_str());
    // A POST always gets a body, even an empty one, sent with the octet-stream content type.
    if (!ask.body.empty() || ask.method == "POST") {
      GBytes* body = g_bytes_new(ask.body.data(), ask.body.size());
      soup_message_set_request_body_from_bytes(msg, "application/octet-stream", body);
      g_bytes_unref(body);
    }
    // Blocks until the whole reply has arrived. On a transport failure reply is null, the body
    // stays empty, and the status is whatever libsoup set.
    GBytes* reply = soup_session_send_and_read(session, msg, nullptr, nullptr);
    answer.status = soup_message_get_status(msg);
    if (reply != nullptr) {
      gsize size = 0;
      auto* data = static_cast<const char*>(g_bytes_get_data(reply, &size));
      answer.body.assign(data, size);
      g_bytes_unref(reply);
    }
    SoupMessageHeadersIter it;
    soup_message_headers_iter_init(&it, soup_message_get_response_headers(msg));
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&it, &name, &value)) answer.headers[name] = value;
    g_object_unref(msg);
    g_object_unref(session);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return answer;
  }

  // Builds a command request with the right origin and the current token. The arguments travel
  // JSON-encoded and percent-escaped in X-Quillory-Args, and the raw payload travels in the body.
  // In the write tests, the "$payload" argument names which argument is filled from that body.
  Ask command(const std::string& name, const Json& args, std::string body = "") {
    Ask ask{"POST", "/__ipc/" + name, {{"Origin", kOrigin}, {"X-Quillory-Token", token()}}, std::move(body)};
    char* escaped = g_uri_escape_string(args.dump().c_str(), nullptr, FALSE);
    ask.headers["X-Quillory-Args"] = escaped;
    g_free(escaped);
    return ask;
  }

  // The token is read from the endpoint's published address.
  std::string token() const { return endpoint_.address()["token"].get<std::string>(); }

  TempDir dir_;
  HeadlessPlatform platform_;
  EventHub events_;
  MainLoopExecutor main_;
  InlineExecutor file_;
  InlineExecutor pool_;
  Dispatcher dispatcher_;
  Host host_;
  TransferEndpoint endpoint_;
};

TEST_F(TransferEndpointTest, ListensOnLoopbackWithALongFreshToken) {
  EXPECT_EQ(endpoint_.url().rfind("http://127.0.0.1:", 0), 0u) << endpoint_.url();
  // 64 characters long. Two fresh tokens must differ.
  EXPECT_EQ(token().size(), 64u);
  EXPECT_NE(random_token(), random_token());
}

// Each case changes one thing in a request that otherwise succeeds, and the reply must not leak
// the file's text. A missing or wrong token or origin gives 403. Commands not offered here, and
// paths that are not commands, give 404.
TEST_F(TransferEndpointTest, RefusesOtherOriginsWrongTokensAndOtherCommands) {
  std::string file = dir_ / "note.md";
  std::ofstream(file) << "secret";
  Ask good = command("read_text", {{"path", file}});
  struct Case {
    const char* name;
    std::function<void(Ask&)> change;
    guint status;
  } cases[] = {
      {"no token", [](Ask& a) { a.headers.erase("X-Quillory-Token"); }, 403},
      {"wrong token", [](Ask& a) { a.headers["X-Quillory-Token"] = std::string(64, 'a'); }, 403},
      {"no origin", [](Ask& a) { a.headers.erase("Origin"); }, 403},
      {"another origin", [](Ask& a) { a.headers["Origin"] = "http://127.0.0.1:8000"; }, 403},
      {"a command kept on the scheme", [](Ask& a) { a.path = "/__ipc/path_exists"; }, 404},
      {"the endpoint's own address", [](Ask& a) { a.path = "/__ipc/transfer_endpoint"; }, 404},
      {"not a command", [](Ask& a) { a.path = "/index.html"; }, 404},
  };
  for (const Case& c : cases) {
    // A copy, so every case starts from the unchanged good request.
    Ask ask = good;
    c.change(ask);
    Answer answer = send(ask);
    EXPECT_EQ(answer.status, c.status) << c.name;
    EXPECT_EQ(answer.body.find("secret"), std::string::npos) << c.name;
  }
  Answer ok = send(good);
  EXPECT_EQ(ok.status, 200u);
  EXPECT_EQ(ok.body, "secret");
  EXPECT_EQ(ok.headers["Content-Type"], TransferEndpoint::kTextReplyType);
  EXPECT_EQ(ok.headers["Access-Control-Allow-Origin"], kOrigin);
}

TEST_F(TransferEndpointTest, AnswersTheEnginesPreflightForItsOriginOnly) {
  // The header names in Access-Control-Request-Headers are in lower case.
  Ask preflight{"OPTIONS", "/__ipc/write_binary", {{"Origin", kOrigin},
                {"Access-Control-Request-Method", "POST"},
                {"Access-Control-Request-Headers", "x-quillory-token, x-quillory-args"}}, ""};
  Answer answer = send(preflight);
  // The preflight answers 204 for the expected origin and lists X-Quillory-Token among the allowed
  // headers; any other origin gets 403.
  EXPECT_EQ(answer.status, 204u);
  EXPECT_EQ(answer.headers["Access-Control-Allow-Origin"], kOrigin);
  EXPECT_NE(answer.headers["Access-Control-Allow-Headers"].find("X-Quillory-Token"), std::string::npos);
  preflight.headers["Origin"] = "https://example.com";
  EXPECT_EQ(send(preflight).status, 403u);
}

TEST_F(TransferEndpointTest, CarriesLargeRawBodiesBothWaysAndTheHostsErrors) {
  // 5 MiB in a repeating byte pattern, so any corruption or truncation shows. For example, byte 37
  // holds 37 * 7 % 256 = 259 % 256 = 3.
  std::string bytes(5 << 20, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 256);
  std::string file = dir_ / "data/big.bin";
  // write_binary answers JSON null on success; its data argument is filled from the body.
  Answer wrote = send(command("write_binary", {{"path", file}, {"$payload", "data"}}, bytes));
  ASSERT_EQ(wrote.status, 200u) << wrote.body;
  EXPECT_EQ(wrote.body, "null");

  Answer read = send(command("read_binary", {{"path", file}}));
  EXPECT_EQ(read.status, 200u);
  EXPECT_EQ(read.headers["Content-Type"], "application/octet-stream");
  EXPECT_TRUE(read.body == bytes);

  // Bytes that cannot be read as text are refused for write_text with status 400, and the reply
  // names the content argument.
  Answer bad_text = send(command("write_text", {{"path", file}, {"$payload", "content"}}, "\xff\xfe"));
  EXPECT_EQ(bad_text.status, 400u);
  EXPECT_NE(bad_text.body.find("invalid args `content`"), std::string::npos) << bad_text.body;
  // A missing required key produces this exact message.
  Answer missing = send(command("read_text", Json::object()));
  EXPECT_EQ(missing.body, "command read_text missing required key path");
}

// A busy window system (a long layout, a large script) must not hold up a
// transfer: file commands are answered without the main loop turning.
TEST_F(TransferEndpointTest, AnswersFileCommandsWhileTheMainLoopStandsStill) {
  // Uses fetch rather than send, so the main loop never iterates and the file commands must be
  // answered off it. The text is 3 MiB.
  std::string file = dir_ / "still.md";
  std::string text(3 << 20, 'q');
  Answer wrote = fetch(command("write_text", {{"path", file}, {"$payload", "content"}}, text));
  ASSERT_EQ(wrote.status, 200u) << wrote.body;
  Answer read = fetch(command("read_text", {{"path", file}}));
  EXPECT_EQ(read.status, 200u);
  EXPECT_TRUE(read.body == text);
}

}  // namespace
}  // namespace quillory
