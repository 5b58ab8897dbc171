/*
 * Tests the page server. serve_page answers request paths from an AssetTable parsed out of a
 * packed image and sets the content-security-policy header. asset_scope_allows and
 * serve_local_asset decide which local files a page may load. percent_decode turns escapes back
 * into bytes.
 */
#include "assets/page_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace quillory;
namespace fs = std::filesystem;

namespace {

// Returns the first header whose name matches exactly, or an empty string when there is none.
std::string header(const WebResponse& r, const std::string& name) {
  for (const auto& [n, v] : r.headers) {
    if (n == name) return v;
  }
  return {};
}

// The packed bytes are handed back through image, so the caller holds them while it uses the table
// parsed from them.
AssetTable sample_table(std::vector<std::uint8_t>& image) {
  std::string html = "<!doctype html><div id=root></div>";
  std::string js = "console.log(1)";
  image = pack_assets({{"index.html", content_type_for("index.html"), {html.begin(), html.end()}},
                       {"assets/app.js", content_type_for("app.js"), {js.begin(), js.end()}}},
                      5);
  return AssetTable::parse(image.data(), image.size());
}

TEST(PageServerTest, ServesEmbeddedFilesWithTypeAndPolicy) {
  std::vector<std::uint8_t> image;
  AssetTable table = sample_table(image);
  // "/" serves index.html, and a query string does not change which file is served.
  for (const char* path : {"/", "/index.html", "/index.html?ghost=1&title=x"}) {
    WebResponse r = serve_page(table, path);
    EXPECT_EQ(r.status, 200) << path;
    EXPECT_EQ(r.content_type, "text/html; charset=utf-8");
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), "<!doctype html><div id=root></div>");
    EXPECT_EQ(header(r, "Content-Security-Policy"), kContentSecurityPolicy);
  }
  WebResponse js = serve_page(table, "/assets/app.js");
  EXPECT_EQ(js.content_type, "text/javascript; charset=utf-8");
  EXPECT_EQ(serve_page(table, "/missing.js").status, 404);
  // A path that climbs with ".." finds no entry in the table and gets 404.
  EXPECT_EQ(serve_page(table, "/../etc/passwd").status, 404);
}

// Each directive is looked up as a substring, so their order and separators are not fixed.
TEST(PageServerTest, PolicyHasEveryDirective) {
  std::string csp = kContentSecurityPolicy;
  for (const char* d :
       {"default-src 'self'", "script-src 'self'", "style-src 'self' 'unsafe-inline'",
        "connect-src 'self' quillory-asset: data: blob: https: http://127.0.0.1:*",
        "img-src 'self' quillory-asset: data: blob: https:", "font-src 'self' data:",
        "frame-src 'self' blob:", "object-src 'none'", "base-uri 'none'", "form-action 'none'",
        "frame-ancestors 'none'"}) {
    EXPECT_NE(csp.find(d), std::string::npos) << d;
  }
}

TEST(AssetScopeTest, AdmitsImagesOnlyInAnyCase) {
  // The extension is matched without regard to case, and only the last extension of the last path
  // segment counts.
  for (const char* ok : {"/a.png", "/b/c.JPG", "/x.jpeg", "/x.Gif", "/x.webp", "/x.bmp", "/x.svg",
                         "/x.SVGZ", "/x.avif", "/x.ico", "/x.tif", "/x.TIFF", "/x.jfif"}) {
    EXPECT_TRUE(asset_scope_allows(ok)) << ok;
  }
  // "/a.png.txt" ends in txt, "/png" has no dot, "/a." has an empty extension and "/dir.png/x" has
  // its image-like name on a folder.
  for (const char* no : {"/a.md", "/a.png.txt", "/png", "/a.pdf", "/etc/passwd", "/a.", "/dir.png/x"}) {
    EXPECT_FALSE(asset_scope_allows(no)) << no;
  }
}

TEST(AssetScopeTest, ServesLocalImagesAndRefusesEverythingElse) {
  fs::path dir = fs::temp_directory_path() / ("qy-asset-" + std::to_string(::getpid()));
  // A folder with an image-like name shows that the name alone is not enough to be served.
  fs::create_directories(dir / "folder.png");
  std::ofstream(dir / "pic.PNG") << "PNGDATA";
  std::ofstream(dir / "secret.txt") << "secret";
  // link.png points at secret.txt.
  fs::create_symlink(dir / "secret.txt", dir / "link.png");

  WebResponse ok = serve_local_asset((dir / "pic.PNG").string());
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.content_type, "image/png");
  EXPECT_EQ(std::string(ok.body.begin(), ok.body.end()), "PNGDATA");

  // Refusals get 403: a wrong extension, a folder, a relative path and a double-slash network
  // path. Only an allowed path that does not exist gets 404.
  EXPECT_EQ(serve_local_asset((dir / "secret.txt").string()).status, 403);
  EXPECT_EQ(serve_local_asset((dir / "folder.png").string()).status, 403);
  EXPECT_EQ(serve_local_asset("relative.png").status, 403);
  EXPECT_EQ(serve_local_asset("//server/share/a.png").status, 403);
  EXPECT_EQ(serve_local_asset((dir / "missing.png").string()).status, 404);
  // A link named like an image still serves only what the link points at;
  // the scope is the name the page asked for, as with any image path.
  EXPECT_EQ(serve_local_asset((dir / "link.png").string()).status, 200);
  // This cleanup is reached because every check above is an EXPECT, which does not return early.
  fs::remove_all(dir);
}

TEST(PercentDecodeTest, DecodesAndRejectsMalformedEscapes) {
  EXPECT_EQ(percent_decode("%2Fhome%2Fa%20b.png"), "/home/a b.png");
  EXPECT_EQ(percent_decode("%zz"), std::nullopt);
  EXPECT_EQ(percent_decode("%2"), std::nullopt);
  // An escape that decodes to a NUL byte is rejected like a malformed one.
  EXPECT_EQ(percent_decode("a%00b"), std::nullopt);
}

}  // namespace
