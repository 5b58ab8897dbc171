#include "app/window_state_store.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace quillory {

namespace {

using Json = nlohmann::json;

std::optional<WindowState> from_json(const Json& j) {
  if (!j.is_object()) return std::nullopt;
  WindowState s;
  auto num = [&](const char* k, int& out) {
    auto it = j.find(k);
    if (it == j.end() || !it->is_number_integer()) return false;
    out = it->get<int>();
    return true;
  };
  auto flag = [&](const char* k, bool& out) {
    if (auto it = j.find(k); it != j.end() && it->is_boolean()) out = it->get<bool>();
  };
  if (!num("x", s.x) || !num("y", s.y) || !num("width", s.width) || !num("height", s.height)) {
    return std::nullopt;
  }
  if (s.width <= 0 || s.height <= 0) return std::nullopt;
  flag("maximized", s.maximized);
  flag("visible", s.visible);
  flag("decorated", s.decorated);
  flag("fullscreen", s.fullscreen);
  return s;
}

Json to_json(const WindowState& s) {
  return Json{{"x", s.x},           {"y", s.y},
              {"width", s.width},   {"height", s.height},
              {"maximized", s.maximized}, {"visible", s.visible},
              {"decorated", s.decorated}, {"fullscreen", s.fullscreen}};
}

}  // namespace

WindowStateStore::WindowStateStore(std::string file) : file_(std::move(file)) {
  std::ifstream in(file_);
  if (!in) return;
  std::stringstream text;
  text << in.rdbuf();
  Json all = Json::parse(text.str(), nullptr, false);
  if (!all.is_object()) return;
  for (auto& [label, value] : all.items()) {
    if (!is_tracked(label)) continue;
    if (auto s = from_json(value)) states_[label] = *s;
  }
}

std::optional<WindowState> WindowStateStore::get(const std::string& label) const {
  if (!is_tracked(label)) return std::nullopt;
  std::lock_guard lock(mutex_);
  auto it = states_.find(label);
  if (it == states_.end()) return std::nullopt;
  return it->second;
}

void WindowStateStore::put(const std::string& label, const WindowState& state) {
  if (!is_tracked(label)) return;
  std::lock_guard lock(mutex_);
  auto it = states_.find(label);
  if (it != states_.end() && it->second == state) return;
  states_[label] = state;
  save_locked();
}

void WindowStateStore::save_locked() const {
  Json all = Json::object();
  for (const auto& [label, s] : states_) all[label] = to_json(s);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(file_).parent_path(), ec);
  std::string tmp = file_ + "." + std::to_string(::getpid()) + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    out << all.dump(2);
    if (!out.flush()) {
      std::filesystem::remove(tmp, ec);
      return;
    }
  }
  std::filesystem::rename(tmp, file_, ec);
  if (ec) std::filesystem::remove(tmp, ec);
}

}  // namespace quillory
