/*
 * Starts real nginx servers with different options and checks them through the libcurl client. The
 * served files hold the position-dependent pattern, so a body proves both its content and the
 * offset it came from. The remaining tests cover extra directives, a failed start and what is left
 * once the server object ends.
 */
#include "testing/nginx.h"

#include <gtest/gtest.h>

#include "testing/pattern.h"
#include "testing/tests/http_get.h"

namespace fixture {
namespace {

using test::get;

TEST(NginxServer, ServesPatternFile) {
  constexpr std::uint64_t kSize = (3u << 20) + 17;
  struct Case { const char* name; NginxServer::Options options; long http_version; };
  const Case kCases[] = {
      {"http", {}, CURL_HTTP_VERSION_1_1},
      {"https", {.tls = true}, CURL_HTTP_VERSION_1_1},
      {"https + http2", {.tls = true, .http2 = true}, CURL_HTTP_VERSION_2_0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    NginxServer nginx(c.options);
    write_pattern_file(nginx.root() / "file.bin", kSize);
    EXPECT_EQ(nginx.ca_file().empty(), !c.options.tls);
    // One handle serves the three requests of a case, so the later ones can reuse its connection.
    // HTTP/2 is agreed on during the TLS handshake, which is why the plain case expects 1.1.
    const auto handle = test::make_handle();

    const auto whole = get(handle.get(), nginx.url("/file.bin"), {.ca_file = nginx.ca_file()});
    ASSERT_EQ(whole.code, CURLE_OK) << curl_easy_strerror(whole.code);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.http_version, c.http_version);
    EXPECT_EQ(whole.body.size(), kSize);
    EXPECT_TRUE(matches_pattern(0, whole.body));

    // Both ends of a range count: 1000-1999 is 1000 bytes, compared with the pattern from offset
    // 1000. The path has no leading slash here, so url() must cope with both forms.
    const auto part = get(handle.get(), nginx.url("file.bin"), {.range = "1000-1999", .ca_file = nginx.ca_file()});
    ASSERT_EQ(part.code, CURLE_OK) << curl_easy_strerror(part.code);
    EXPECT_EQ(part.status, 206);
    EXPECT_EQ(part.http_version, c.http_version);
    EXPECT_EQ(part.header("Content-Range"), "bytes 1000-1999/" + std::to_string(kSize));
    EXPECT_EQ(part.body.size(), 1000u);
    EXPECT_TRUE(matches_pattern(1000, part.body));

    EXPECT_EQ(get(handle.get(), nginx.url("/missing"), {.ca_file = nginx.ca_file()}).status, 404);
  }
}

TEST(NginxServer, ServerExtraDirectives) {
  NginxServer nginx({.server_extra = "add_header X-Fixture yes always;"});
  write_pattern_file(nginx.root() / "a.bin", 10);
  const auto got = get(nginx.url("/a.bin"));
  ASSERT_EQ(got.code, CURLE_OK);
  EXPECT_EQ(got.header("X-Fixture"), "yes");
}

TEST(NginxServer, StartFailureCarriesTheErrorLog) {
  try {
    NginxServer nginx({.server_extra = "no_such_directive on;"});
    FAIL() << "nginx started with a bad directive";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("unknown directive \"no_such_directive\""), std::string::npos)
        << e.what();
  }
}

TEST(NginxServer, StopsAndRemovesItsFolder) {
  std::filesystem::path root;
  std::uint16_t port = 0;
  {
    NginxServer nginx;
    // Root and port are copied out because they are needed after the server is destroyed.
    root = nginx.root();
    port = nginx.port();
    ASSERT_TRUE(std::filesystem::is_directory(root));
  }
  // The parent is checked, as the server's folder holds more than the root.
  EXPECT_FALSE(std::filesystem::exists(root.parent_path()));
  EXPECT_EQ(get("http://127.0.0.1:" + std::to_string(port) + "/").code, CURLE_COULDNT_CONNECT);
}

}  // namespace
}  // namespace fixture
