#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/reply.h"

namespace quillory {

// One argument sent as raw bytes after the JSON object instead of inside it
// (a large text or byte list), named by its key.
struct Payload {
  std::string key;
  std::string_view bytes;
};

// Named JSON arguments of one command. Every accessor throws CommandError
// with the exact rejection texts the document UI relies on.
class Args {
 public:
  Args(std::string_view command, const Json& object, const Payload* payload = nullptr);

  std::string string(std::string_view key) const;
  std::optional<std::string> optional_string(std::string_view key) const;
  double number(std::string_view key) const;
  std::uint64_t count(std::string_view key) const;
  bool boolean(std::string_view key) const;
  std::optional<bool> optional_boolean(std::string_view key) const;
  std::vector<std::string> string_list(std::string_view key) const;
  Bytes byte_list(std::string_view key) const;
  // The raw bytes of an argument sent as the request's payload, read in
  // place; nothing when the argument came inside the JSON object. With
  // `text`, the bytes must be valid UTF-8.
  std::optional<std::string_view> payload(std::string_view key, bool text) const;
  // Any JSON value; null when the key is absent.
  const Json& value(std::string_view key) const;
  bool has(std::string_view key) const;
  const std::string& command() const { return command_; }

 private:
  const Json& required(std::string_view key) const;
  bool is_payload(std::string_view key) const { return payload_ != nullptr && payload_->key == key; }
  void refuse_payload(std::string_view key, std::string_view expected) const;
  [[noreturn]] void invalid(std::string_view key, std::string_view what) const;

  std::string command_;
  const Json& object_;
  const Payload* payload_;
};

}  // namespace quillory
