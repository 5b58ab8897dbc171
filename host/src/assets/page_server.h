#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/asset_table.h"
#include "commands/wire.h"

namespace quillory {

// Policy carried by every page of the document UI.
extern const char* const kContentSecurityPolicy;

// A file of the embedded document UI by URL path ("/", "/index.html",
// "/assets/x.js"; the query is ignored), with its type and the policy.
WebResponse serve_page(const AssetTable& table, std::string_view url_path);

// Whether the asset protocol may serve this local file: images only, by
// extension in any letter case.
bool asset_scope_allows(std::string_view path);

// A local image for the asset protocol: an absolute path within the scope
// naming a readable regular file; everything else is refused.
WebResponse serve_local_asset(const std::string& path);

// Decodes %XX escapes; nothing when an escape is malformed or decodes to NUL.
std::optional<std::string> percent_decode(std::string_view text);

}  // namespace quillory
