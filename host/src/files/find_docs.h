#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillory {

struct FoundDoc {
  std::string path;
  std::string name;
  // Size in bytes and modification time in milliseconds since the epoch, so
  // that callers can tell which files changed since they last read them.
  std::uint64_t size = 0;
  std::int64_t modified_ms = 0;
};

// Markdown and text files under `root` whose names contain `query`, names
// beginning with it first, then shorter names, then by path. The walk is
// bounded: 5000 entries, six levels, no hidden or node_modules folders, no
// links. Never fails; the root's safety is checked by the caller.
std::vector<FoundDoc> find_docs(const std::string& root, const std::string& query, std::uint64_t limit);

}  // namespace quillory
