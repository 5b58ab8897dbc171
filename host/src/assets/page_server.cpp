/*
 * Serves two kinds of content: the document UI's own files from the embedded asset table, and
 * local image files read from disk for the asset protocol. Embedded pages carry the content
 * security policy, nosniff and no-cache headers, while local files get only nosniff and no-cache.
 * A local path must pass a shape and extension check, then a regular-file and size check on the
 * opened descriptor, before any bytes are read.
 */
#include "assets/page_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace quillory {

// This text is sent verbatim in the header of every serve_page response, so any edit changes what
// every UI page may load, connect to or frame.
const char* const kContentSecurityPolicy =
    "default-src 'self'; "
    "script-src 'self'; "
    "style-src 'self' 'unsafe-inline'; "
    "connect-src 'self' quillory-asset: data: blob: https: http://127.0.0.1:*; "
    "img-src 'self' quillory-asset: data: blob: https:; "
    "font-src 'self' data:; "
    "frame-src 'self' blob:; "
    "object-src 'none'; "
    "base-uri 'none'; "
    "form-action 'none'; "
    "frame-ancestors 'none'";

namespace {

// Local images larger than this are not served (they would stall the page).
constexpr off_t kMaxLocalAsset = off_t{256} << 20;

// Takes the text after the last dot of the final path component and lowercases it, or returns
// empty when that component has no dot; "/a.b/photo.JPG" gives "jpg" and "/a.b/README" gives "".
std::string lower_extension(std::string_view path) {
  auto slash = path.find_last_of('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = base.find_last_of('.');
  if (dot == std::string_view::npos) return {};
  std::string ext(base.substr(dot + 1));
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

}  // namespace

// Any malformed escape fails the whole decode, and so does a NUL, whether literal or decoded, so a
// returned string never holds a NUL byte; "a%20b" becomes "a b".
std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%') {
      // Two hex digits must follow the '%': for "ab%4" (size 4, i 2), 2 + 2 >= 4 rejects it, and
      // "%G1" fails the hex test.
      if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
        return std::nullopt;
      }
      c = static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
      i += 2;
    }
    if (c == '\0') return std::nullopt;
    out.push_back(c);
  }
  return out;
}

// The query and fragment are cut first, then every leading slash, so "", "/" and "/?x" all map to
// index.html, and "//assets/a.js" looks up "assets/a.js".
WebResponse serve_page(const AssetTable& table, std::string_view url_path) {
  url_path = url_path.substr(0, url_path.find_first_of("?#"));
  while (!url_path.empty() && url_path.front() == '/') url_path.remove_prefix(1);
  std::string path = url_path.empty() ? "index.html" : std::string(url_path);
  const AssetEntry* entry = table.find(path);
  if (entry == nullptr) return WebResponse::text(404, "Not found: /" + path);
  auto bytes = table.decompress(*entry);
  // The entry exists but its bytes could not be restored, so this is a 500 rather than a 404.
  if (!bytes) return WebResponse::text(500, "Damaged asset: /" + path);
  WebResponse r;
  r.content_type = std::string(entry->content_type);
  r.body = std::move(*bytes);
  r.headers = {{"Content-Security-Policy", kContentSecurityPolicy},
               {"X-Content-Type-Options", "nosniff"},
               {"Cache-Control", "no-cache"}};
  return r;
}

// Matching uses lower_extension, so "PHOTO.PNG" passes, while a name with no dot or with a
// non-image extension fails.
bool asset_scope_allows(std::string_view path) {
  static constexpr std::array<std::string_view, 13> kImages = {
      "png", "jpg", "jpeg", "gif", "webp", "bmp", "svg", "svgz", "avif", "ico", "tif", "tiff", "jfif"};
  std::string ext = lower_extension(path);
  return std::find(kImages.begin(), kImages.end(), ext) != kImages.end();
}

WebResponse serve_local_asset(const std::string& path) {
  // Refused before anything is opened: empty or relative paths, paths starting with "//", paths
  // with an embedded NUL, and non-image extensions, all with the same 403 text.
  if (path.empty() || path.front() != '/' || path.rfind("//", 0) == 0 ||
      path.find('\0') != std::string::npos || !asset_scope_allows(path)) {
    return WebResponse::text(403, "Asset access is not allowed for this path.");
  }
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return WebResponse::text(404, "Not found");
  struct stat st {};
  WebResponse r;
  // A directory, device or FIFO named like an image, or a file over 256 MiB (256 << 20 bytes), is
  // closed and refused with the same 403 as a bad path.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxLocalAsset) {
    ::close(fd);
    return WebResponse::text(403, "Asset access is not allowed for this path.");
  }
  r.body.resize(static_cast<std::size_t>(st.st_size));
  std::size_t done = 0;
  while (done < r.body.size()) {
    ssize_t n = ::read(fd, r.body.data() + done, r.body.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // The read loop stops at end of file or on an error, and the body is trimmed to the bytes
  // actually read, so a short read gives a shorter body instead of trailing zeros.
  r.body.resize(done);
  r.content_type = content_type_for(path);
  r.headers = {{"X-Content-Type-Options", "nosniff"}, {"Cache-Control", "no-cache"}};
  return r;
}

}  // namespace quillory
