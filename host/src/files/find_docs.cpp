/*
 * Searches a folder tree for Markdown and text documents whose names contain a query, ignoring
 * case. A depth-first walk with an explicit stack examines at most kEntryBudget entries, down to
 * kMaxDepth levels, skipping symbolic links, hidden folders and node_modules. Matches are ranked,
 * and only the kept ones are stat'ed for size and modification time.
 */
#include "files/find_docs.h"

#include <dirent.h>
#include <glib.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <memory>

#include "app/launch_path.h"
#include "files/path_safety.h"

namespace quillory {

namespace {

constexpr std::size_t kEntryBudget = 5000;
constexpr int kMaxDepth = 6;
constexpr std::uint64_t kMaxLimit = 2000;

struct GFreeString {
  void operator()(char* p) const { g_free(p); }
};

std::string lower(const std::string& text) {
  std::unique_ptr<char, GFreeString> down(g_utf8_strdown(text.c_str(), static_cast<gssize>(text.size())));
  return down.get();
}

std::string trim(const std::string& text) {
  const char* begin = text.c_str();
  const char* end = begin + text.size();
  while (begin < end && g_unichar_isspace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
  while (end > begin) {
    const char* prev = g_utf8_prev_char(end);
    if (!g_unichar_isspace(g_utf8_get_char(prev))) break;
    end = prev;
  }
  return std::string(begin, end);
}

bool is_document(const std::string& name) {
  static constexpr std::array<const char*, 5> kExtensions = {"md", "mkd", "mdown", "markdown", "txt"};
  auto dot = name.find_last_of('.');
  // A leading dot alone is not an extension, so ".md" is not a document.
  if (dot == std::string::npos || dot == 0) return false;
  std::string ext = name.substr(dot + 1);
  for (char& c : ext) c = g_ascii_tolower(c);
  return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}

bool is_skipped_folder(const std::string& name) {
  return name.front() == '.' || g_ascii_strcasecmp(name.c_str(), "node_modules") == 0;
}

struct Candidate {
  bool starts_with_query;
  std::size_t name_length;
  FoundDoc doc;
};

}  // namespace

std::vector<FoundDoc> find_docs(const std::string& root, const std::string& raw_query, std::uint64_t limit) {
  if (!is_valid_utf8(raw_query)) return {};
  const std::string query = lower(trim(raw_query));
  struct stat st {};
  if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return {};

  std::vector<Candidate> found;
  std::vector<std::pair<std::string, int>> stack{{root, 0}};
  std::size_t examined = 0;
  while (!stack.empty()) {
    // Last in, first out: within a folder the later sibling folders are walked first, and with the
    // budget this order decides which files are seen.
    auto [folder, depth] = std::move(stack.back());
    stack.pop_back();
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) continue;
    std::vector<std::pair<std::string, unsigned char>> entries;
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") entries.emplace_back(std::move(name), e->d_type);
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end());

    for (auto& [name, type] : entries) {
      // Once the budget is spent the whole walk ends, not just this folder.
      if (examined >= kEntryBudget) {
        stack.clear();
        break;
      }
      std::string path = join_path(folder, name);
      // Some file systems give no type in the directory entry; lstat fills it in without following
      // links.
      if (type == DT_UNKNOWN) {
        struct stat est {};
        if (::lstat(path.c_str(), &est) != 0) continue;
        type = S_ISLNK(est.st_mode) ? DT_LNK : S_ISDIR(est.st_mode) ? DT_DIR : S_ISREG(est.st_mode) ? DT_REG : DT_UNKNOWN;
      }
      // Links are skipped, so no link can lead the walk into a loop.
      if (type == DT_LNK) continue;
      ++examined;
      // Names that are not valid text cannot be reported without naming another file.
      if (!is_valid_utf8(name)) continue;
      if (type == DT_DIR) {
        // The root is depth 0, so folders at depths 1 to kMaxDepth are entered.
        if (depth + 1 <= kMaxDepth && !is_skipped_folder(name)) stack.emplace_back(path, depth + 1);
      } else if (type == DT_REG && is_document(name)) {
        std::string lowered = lower(name);
        if (query.empty() || lowered.find(query) != std::string::npos) {
          // rfind at position 0 tests for a prefix; an empty query matches every document and
          // counts as a prefix of each.
          found.push_back({lowered.rfind(query, 0) == 0, name.size(), {std::move(path), name}});
        }
      }
    }
  }

  // Example for query "note": note.md, then notes.md (both prefixes, shorter first), then
  // mynote.md; equal lengths fall back to path order.
  std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) {
    if (a.starts_with_query != b.starts_with_query) return a.starts_with_query;
    if (a.name_length != b.name_length) return a.name_length < b.name_length;
    return a.doc.path < b.doc.path;
  });
  std::size_t keep = static_cast<std::size_t>(std::min({limit, kMaxLimit, std::uint64_t(found.size())}));
  std::vector<FoundDoc> out;
  out.reserve(keep);
  for (std::size_t i = 0; i < keep; ++i) {
    FoundDoc& doc = found[i].doc;
    struct stat fst {};
    // A file that can no longer be stat'ed is still returned, without its size and time being set.
    if (::stat(doc.path.c_str(), &fst) == 0) {
      doc.size = static_cast<std::uint64_t>(fst.st_size);
      doc.modified_ms = static_cast<std::int64_t>(fst.st_mtim.tv_sec) * 1000 + fst.st_mtim.tv_nsec / 1000000;
    }
    out.push_back(std::move(doc));
  }
  return out;
}

}  // namespace quillory
