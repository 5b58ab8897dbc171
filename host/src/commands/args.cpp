/*
 * Reads typed command arguments from a JSON object, with one argument optionally delivered as a
 * raw byte payload beside it. Each typed accessor first checks whether the key names the payload,
 * then requires the key in the object, then checks its JSON type. Failures throw CommandError with
 * messages built by invalid() and unexpected(). Strings and byte lists accept the payload form,
 * while numbers, counts, booleans and string lists refuse it with a "byte payload" type error.
 */
#include "commands/args.h"

#include <cmath>
#include <limits>

#include "app/launch_path.h"

namespace quillory {

namespace {

// Signed and unsigned integers both read as "integer"; any other type, such as binary or
// discarded, falls to "value".
const char* type_name(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "boolean";
    case Json::value_t::string: return "string";
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    case Json::value_t::number_float: return "floating point number";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return "integer";
    default: return "value";
  }
}

// Strings are quoted through dump(), numbers and booleans go in backticks, and maps and sequences
// show only the type name; 3.5 where a string was expected gives "invalid type: floating point
// number `3.5`, expected a string".
std::string unexpected(const Json& v, std::string_view expected) {
  std::string got = type_name(v);
  if (v.is_string()) got += " " + Json(v).dump();
  else if (v.is_number() || v.is_boolean()) got += " `" + v.dump() + "`";
  return "invalid type: " + got + ", expected " + std::string(expected);
}

}  // namespace

Args::Args(std::string_view command, const Json& object, const Payload* payload)
    : command_(command), object_(object), payload_(payload) {}

// The payload key counts as present even when the object lacks it, and a key whose value is null
// counts as absent, so optional accessors return nullopt for an explicit null.
bool Args::has(std::string_view key) const {
  if (is_payload(key)) return true;
  if (!object_.is_object()) return false;
  auto it = object_.find(key);
  return it != object_.end() && !it->is_null();
}

// Absent keys and non-object arguments return a function-static null, so the returned reference
// never dangles.
const Json& Args::value(std::string_view key) const {
  static const Json null_value;
  if (!object_.is_object()) return null_value;
  auto it = object_.find(key);
  return it == object_.end() ? null_value : *it;
}

// Unlike has(), this accepts a key whose value is null; the callers' type checks then reject that
// null with an "invalid type: null" message.
const Json& Args::required(std::string_view key) const {
  if (!object_.is_object() || object_.find(key) == object_.end()) {
    throw CommandError("command " + command_ + " missing required key " + std::string(key));
  }
  return *object_.find(key);
}

void Args::refuse_payload(std::string_view key, std::string_view expected) const {
  if (is_payload(key)) invalid(key, "invalid type: byte payload, expected " + std::string(expected));
}

void Args::invalid(std::string_view key, std::string_view what) const {
  throw CommandError("invalid args `" + std::string(key) + "` for command `" + command_ + "`: " +
                     std::string(what));
}

// payload_ is dereferenced only after is_payload() has confirmed it is non-null; the returned view
// points into the request body, not into a copy.
std::optional<std::string_view> Args::payload(std::string_view key, bool text) const {
  if (!is_payload(key)) return std::nullopt;
  if (text && !is_valid_utf8(payload_->bytes)) invalid(key, "invalid unicode in the text payload");
  return payload_->bytes;
}

std::string Args::string(std::string_view key) const {
  // The payload form takes precedence over a key of the same name inside the JSON object.
  if (auto raw = payload(key, true)) return std::string(*raw);
  const Json& v = required(key);
  if (!v.is_string()) invalid(key, unexpected(v, "a string"));
  return v.get<std::string>();
}

std::optional<std::string> Args::optional_string(std::string_view key) const {
  if (!has(key)) return std::nullopt;
  return string(key);
}

double Args::number(std::string_view key) const {
  refuse_payload(key, "f64");
  const Json& v = required(key);
  if (!v.is_number()) invalid(key, unexpected(v, "f64"));
  return v.get<double>();
}

std::uint64_t Args::count(std::string_view key) const {
  refuse_payload(key, "usize");
  const Json& v = required(key);
  if (v.is_number_unsigned()) return v.get<std::uint64_t>();
  // A signed integer is accepted only when it is not negative, so -1 falls through to the error;
  // floating point values such as 2.0 are rejected too.
  if (v.is_number_integer() && v.get<std::int64_t>() >= 0) return v.get<std::uint64_t>();
  // invalid() is [[noreturn]], so no return statement is needed after it.
  invalid(key, unexpected(v, "usize"));
}

bool Args::boolean(std::string_view key) const {
  refuse_payload(key, "a boolean");
  const Json& v = required(key);
  if (!v.is_boolean()) invalid(key, unexpected(v, "a boolean"));
  return v.get<bool>();
}

std::optional<bool> Args::optional_boolean(std::string_view key) const {
  if (!has(key)) return std::nullopt;
  return boolean(key);
}

std::vector<std::string> Args::string_list(std::string_view key) const {
  refuse_payload(key, "a sequence");
  const Json& v = required(key);
  if (!v.is_array()) invalid(key, unexpected(v, "a sequence"));
  std::vector<std::string> out;
  out.reserve(v.size());
  for (const Json& item : v) {
    if (!item.is_string()) invalid(key, unexpected(item, "a string"));
    out.push_back(item.get<std::string>());
  }
  return out;
}

Bytes Args::byte_list(std::string_view key) const {
  if (is_payload(key)) return Bytes(payload_->bytes.begin(), payload_->bytes.end());
  const Json& v = required(key);
  if (!v.is_array()) invalid(key, unexpected(v, "a sequence"));
  Bytes out;
  out.reserve(v.size());
  for (const Json& item : v) {
    // The range 0 to 255 is accepted in either the unsigned or the signed representation. An
    // out-of-range integer such as 256 or -1 gets "invalid value: integer `256`, expected u8",
    // while a float or string gets the type message.
    bool in_range = (item.is_number_unsigned() && item.get<std::uint64_t>() <= 255) ||
                    (item.is_number_integer() && item.get<std::int64_t>() >= 0 &&
                     item.get<std::int64_t>() <= 255);
    if (!in_range) {
      if (item.is_number_integer() || item.is_number_unsigned()) {
        invalid(key, "invalid value: integer `" + item.dump() + "`, expected u8");
      }
      invalid(key, unexpected(item, "u8"));
    }
    // The value has already been range-checked, so reading it as uint64_t and narrowing it to a
    // byte loses nothing.
    out.push_back(static_cast<std::uint8_t>(item.get<std::uint64_t>()));
  }
  return out;
}

}  // namespace quillory
