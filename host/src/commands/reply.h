#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace quillory {

using Json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// A command's answer: a JSON value, raw bytes, text (a JSON string carried
// without escaping, so a large document travels fast), or one error.
class Reply {
 public:
  static Reply value(Json v) { return Reply(std::move(v)); }
  static Reply bytes(Bytes b) { return Reply(std::move(b)); }
  static Reply text(std::string t) { return Reply(Text{std::move(t)}); }
  static Reply error(std::string text) { return Reply(Error{std::move(text)}); }

  bool is_error() const { return std::holds_alternative<Error>(body_); }
  bool is_bytes() const { return std::holds_alternative<Bytes>(body_); }
  bool is_text() const { return std::holds_alternative<Text>(body_); }
  const std::string& text() const { return std::get<Text>(body_).text; }
  std::string& text() { return std::get<Text>(body_).text; }
  const Json& json() const { return std::get<Json>(body_); }
  const Bytes& raw() const { return std::get<Bytes>(body_); }
  Bytes& raw() { return std::get<Bytes>(body_); }
  const std::string& error_text() const { return std::get<Error>(body_).text; }

 private:
  struct Error {
    std::string text;
  };
  struct Text {
    std::string text;
  };
  explicit Reply(Json v) : body_(std::move(v)) {}
  explicit Reply(Text t) : body_(std::move(t)) {}
  explicit Reply(Bytes b) : body_(std::move(b)) {}
  explicit Reply(Error e) : body_(std::move(e)) {}

  std::variant<Json, Bytes, Text, Error> body_;
};

// Thrown by command code to reply with an error text; the dispatcher catches
// it so no exception ever crosses into the window system's callbacks.
class CommandError : public std::exception {
 public:
  explicit CommandError(std::string text) : text_(std::move(text)) {}
  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace quillory
