#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/reply.h"

namespace quillory {

// Kept PDF copies: the exact bytes of each source PDF a canvas is drawn
// over, in the configuration folder's "pdf-sources", named after their
// content id (the first 16 bytes of the SHA-256 digest, in hexadecimal).

// The content id of `bytes`.
std::string pdf_source_id(std::string_view bytes);

// The file stem a kept copy of `id` has: characters outside letters,
// digits, '_' and '-' become '_'.
std::string kept_copy_stem(const std::string& id);

// Writes `bytes` to the kept copy at `path` unless the file already holds
// exactly them, so a copy damaged or altered on disk is replaced. Bytes
// that do not hash to the file's name are refused. True when written.
bool keep_pdf_source(const std::string& path, std::string_view bytes, const std::string& data_folder);

// Which source ids each window's tabs use, and the ids of tabs travelling
// to a window, so that no window tidies away a copy another one needs.
class PdfSourceUse {
 public:
  // The window's tabs use exactly `ids` now; travelling ids it now holds
  // have arrived.
  void report(const std::string& window, const std::vector<std::string>& ids);
  // A tab using `ids` was handed to `window`, which has not reported it yet.
  void in_transit(const std::string& window, const std::vector<std::string>& ids);
  void window_closed(const std::string& window);
  // Whether a kept copy with this file stem belongs to an id in use.
  bool in_use(const std::string& stem) const;

 private:
  std::map<std::string, std::set<std::string>> reported_;
  std::map<std::string, std::set<std::string>> travelling_;
};

// The source ids a tab record (as sent between windows) uses.
std::vector<std::string> pdf_source_ids_of_tab(const Json& tab);

// Deletes a kept copy (see remove_pdf_source) unless `in_use` says its
// stem is still used; a copy in use is left in place without an error.
void remove_unused_pdf_source(const std::string& path, const std::function<bool(const std::string&)>& in_use);

}  // namespace quillory
