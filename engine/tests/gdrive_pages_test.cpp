// Google Drive addresses and confirmation pages: the direct address of every link form, and pages
// served by nginx under the Drive host names (pinned to 127.0.0.1, TLS with a test certificate)
// followed by the request path to the file.

#include "engine/sites/gdrive.h"

#include "core/runtime.h"
#include "engine/http/download_client.h"
#include "engine/http/send_request.h"
#include "engine/tests/temp_dir.h"
#include "engine/tests/test_values.h"
#include "testing/nginx.h"
#include "testing/pattern.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <tuple>

namespace {

using engine_test::u;
using engine_test::kDriveId;

TEST(DriveAddresses, DirectAddressOfEachForm) {
  const std::string id = kDriveId;
  const std::string direct = "https://drive.usercontent.google.com/download?id=" + id + "&export=download&confirm=t";
  const std::tuple<const char*, std::string, std::optional<std::string>> cases[] = {
      {"file page", "https://drive.google.com/file/d/" + id + "/view?usp=sharing", direct},
      {"file page on the Docs host, account in the path", "https://docs.google.com/file/u/2/d/" + id + "/edit",
       direct + "&authuser=2"},
      {"resource key and authuser", "https://drive.google.com/file/d/" + id + "/view?resourcekey=0-k&authuser=1",
       direct + "&resourcekey=0-k&authuser=1"},
      {"/uc on the Drive host", "https://drive.google.com/uc?id=" + id + "&export=download", direct},
      {"/open", "https://drive.google.com/open?id=" + id, direct},
      {"/download on the content host without confirm", "https://drive.usercontent.google.com/download?id=" + id, direct},
      {"http and a port kept", "http://drive.google.com:8080/uc?id=" + id,
       "http://drive.usercontent.google.com:8080/download?id=" + id + "&export=download&confirm=t"},
      {"document", "https://docs.google.com/document/d/" + id + "/edit?resourcekey=rk",
       "https://docs.google.com/document/d/" + id + "/export?format=docx&resourcekey=rk"},
      {"spreadsheet", "https://docs.google.com/spreadsheets/u/0/d/" + id + "/htmlview",
       "https://docs.google.com/spreadsheets/d/" + id + "/export?format=xlsx"},
      {"presentation", "https://docs.google.com/presentation/d/" + id + "/preview",
       "https://docs.google.com/presentation/d/" + id + "/export?format=pptx"},
      {"drawing", "https://docs.google.com/drawings/d/" + id + "/edit?resourcekey=rk",
       "https://docs.google.com/drawings/d/" + id + "/export/png?resourcekey=rk"},
      {"content host with confirm already", "https://drive.usercontent.google.com/download?id=" + id + "&confirm=t",
       std::nullopt},
      {"the direct address itself", direct, std::nullopt},
      {"folder", "https://drive.google.com/drive/folders/" + id, std::nullopt},
      {"document on the Drive host", "https://drive.google.com/document/d/" + id, std::nullopt},
      {"id of 24 characters", "https://drive.google.com/file/d/" + id.substr(0, 24), std::nullopt},
      {"another site", "https://example.com/file/d/" + id, std::nullopt},
  };
  for (const auto& [name, address, want] : cases) {
    SCOPED_TRACE(name);
    const auto got = gdrive::direct_address(u(address));
    ASSERT_EQ(got.has_value(), want.has_value()) << (got ? got->href() : "");
    if (got) {
      EXPECT_EQ(got->href(), *want);
    }
  }
}

TEST(DriveAddresses, PublicQueryHelpers) {
  const std::string id = kDriveId;
  EXPECT_TRUE(gdrive::is_valid_id(id.substr(0, 25)));
  EXPECT_FALSE(gdrive::is_valid_id(id.substr(0, 24)));
  EXPECT_FALSE(gdrive::is_valid_id(id.substr(0, 24) + "."));
  EXPECT_EQ(gdrive::query_value(u("https://a.test/?k=&k=a+b%21"), "k"), "a b!");
  EXPECT_EQ(gdrive::query_id(u("https://a.test/?id=" + id)), id);
  EXPECT_EQ(gdrive::query_id(u("https://a.test/?id=" + id + "&id=" + id)), std::nullopt);
  const auto rebuilt = gdrive::rebuild_address(u("https://user:pw@drive.google.com:444/x?q=1#f"), "docs.google.com",
                                               "/a/b", {{"k", "v w"}, {"x", "&"}});
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt->href(), "https://docs.google.com:444/a/b?k=v+w&x=%26");
}

TEST(DriveAddresses, EmbeddedDownloadAddress) {
  const auto page = u("https://drive.usercontent.google.com/download?id=" + std::string(kDriveId));
  struct Case {
    const char* name;
    std::string text;
    std::string want;  // address, or "" for nothing
  };
  const Case cases[] = {
      {"escaped separators", R"({"downloadUrl":"https:\/\/drive.usercontent.google.com\/download?id\u003dX\u0026uuid\u003Dq"})",
       "https://drive.usercontent.google.com/download?id=X&uuid=q"},
      {"under the file servers' domain", R"("downloadUrl":"https://doc-0k.googleusercontent.com/d/abc")",
       "https://doc-0k.googleusercontent.com/d/abc"},
      {"plain http refused", R"("downloadUrl":"http:\/\/drive.usercontent.google.com\/download?id\u003dX")", ""},
      {"another host refused", R"("downloadUrl":"https://example.com/file")", ""},
      {"no closing quote", R"("downloadUrl":"https://drive.google.com/uc)", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = gdrive::read_confirm_page(page, c.text);
    const auto* address = std::get_if<url::Url>(&got);
    EXPECT_EQ(address ? address->href() : "", c.want);
  }
}

// A certificate for the three Drive hosts, made by the openssl tool; it is its own CA.
fixture::CertFiles drive_cert(const std::filesystem::path& dir) {
  const fixture::CertFiles files{dir / "drive-cert.pem", dir / "drive-key.pem"};
  const std::string command =
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 1 -subj /CN=zd-drive-test"
      " -addext subjectAltName=DNS:drive.google.com,DNS:docs.google.com,DNS:drive.usercontent.google.com"
      " -keyout " + files.key.string() + " -out " + files.cert.string() + " >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl req failed");
  return files;
}

void write_text(const std::filesystem::path& p, const std::string& text) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class DrivePages : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kSize = 300'000;

  // /download without a uuid answers the page named after the id; with one, the file. /uc with a
  // confirm value answers the file; /open finds nothing.
  DrivePages()
      : cert_(drive_cert(dir_.path())),
        nginx_({.tls = true,
                .server_extra = "ssl_certificate " + cert_.cert.string() + "; ssl_certificate_key " +
                                cert_.key.string() + ";\n"
                                "location = /download { if ($arg_uuid = \"\") { rewrite ^ /pages/$arg_id.html break; }"
                                " rewrite ^ /file.bin break; }\n"
                                "location = /uc { if ($arg_confirm = \"\") { return 404; } rewrite ^ /file.bin break; }\n"
                                "location = /open { return 404; }"}) {
    fixture::write_pattern_file(nginx_.root() / "file.bin", kSize);
  }

  std::string at(const std::string& host, const std::string& path) const {
    return "https://" + host + ":" + std::to_string(nginx_.port()) + path;
  }

  void page(const std::string& id, const std::string& html) { write_text(nginx_.root() / "pages" / (id + ".html"), html); }

  struct Got {
    download::Result<std::string> body;
    std::string address;
  };
  Got ask(const std::string& address) {
    auto options = download::default_options();
    const auto loopback = asio::ip::make_address("127.0.0.1");
    options.hosts = {{"drive.google.com", {loopback}},
                     {"docs.google.com", {loopback}},
                     {"drive.usercontent.google.com", {loopback}}};
    download::ClientHooks hooks;
    hooks.ca_file = cert_.cert.string();
    auto client = download::build_download_client(runtime_, options, u(address), nullptr, nullptr, hooks);
    if (!client) return {std::unexpected(client.error()), ""};
    std::shared_ptr<const download::DownloadClient> shared = *client;
    auto task = [&]() -> asio::awaitable<Got> {
      rt::CancelToken token;
      auto sent = co_await download::send_request({}, u(address), shared, options.user_agent, token, nullptr);
      if (!sent) co_return Got{std::unexpected(sent.error()), ""};
      std::string body;
      for (;;) {
        auto chunk = co_await download::next_chunk_or_cancel(sent->answer, token);
        if (!chunk) co_return Got{std::unexpected(chunk.error()), ""};
        if (!*chunk) break;
        body += **chunk;
      }
      co_return Got{std::move(body), sent->answer.address().href()};
    };
    return rt::block_on(runtime_, task()).value();
  }

  engine_test::TempDir dir_;
  fixture::CertFiles cert_;
  fixture::NginxServer nginx_;
  rt::Runtime runtime_;
};

TEST_F(DrivePages, ConfirmationPagesLeadToTheFile) {
  const std::string port = std::to_string(nginx_.port());
  struct Case {
    const char* name;
    std::string id;
    std::string html;
    std::string start_path;
    std::string final_path;
  };
  const std::string form_id = "1FormPage_abcdefghijklmnopqrst", link_id = "1LinkPage_abcdefghijklmnopqrst",
                    data_id = "1DataPage_abcdefghijklmnopqrst";
  const Case cases[] = {
      {"download form with hidden inputs", form_id,
       "<html><body><form id=\"download-form\" action=\"https://drive.usercontent.google.com:" + port +
           "/download\" method=\"get\"><input type=\"hidden\" name=\"id\" value=\"" + form_id +
           "\"><input type=\"hidden\" name=\"export\" value=\"download\"><input type=\"hidden\" name=\"confirm\" "
           "value=\"t\"><input type=\"hidden\" name=\"uuid\" value=\"u-1\"><input type=\"submit\" value=\"Download "
           "anyway\"></form></body></html>",
       "/file/d/" + form_id + "/view", "/download?id=" + form_id + "&export=download&confirm=t&uuid=u-1"},
      {"download link", link_id,
       "<html><a id=\"uc-download-link\" href=\"/uc?export=download&amp;confirm=Ab1&amp;id=" + link_id +
           "\">Download anyway</a></html>",
       "/uc?id=" + link_id, "/uc?export=download&confirm=Ab1&id=" + link_id},
      {"download address in the script data", data_id,
       "<html><script>var d = {\"downloadUrl\":\"https:\\/\\/drive.usercontent.google.com:" + port +
           "\\/download?id\\u003d" + data_id + "\\u0026uuid\\u003dq-2\"};</script></html>",
       "/open?id=" + data_id, "/download?id=" + data_id + "&uuid=q-2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    page(c.id, c.html);
    const auto got = ask(at("drive.google.com", c.start_path));
    ASSERT_TRUE(got.body) << download::display_error(got.body.error());
    EXPECT_EQ(got.body->size(), kSize);
    EXPECT_TRUE(fixture::matches_pattern(0, *got.body));
    const std::string host = c.final_path.starts_with("/uc") ? "docs.google.com" : "drive.usercontent.google.com";
    EXPECT_EQ(got.address, at(host, c.final_path));
  }
}

TEST_F(DrivePages, CaptionIsTheRefusal) {
  const std::string id = "1Refused_abcdefghijklmnopqrstu";
  page(id, "<html><div class=\"uc-error-caption\">Sorry, you can't view or download this file at this time."
           "</div><div class=\"uc-error-subcaption\">Too many users have viewed or downloaded this file recently."
           "</div></html>");
  const auto got = ask(at("drive.google.com", "/file/d/" + id + "/view"));
  ASSERT_FALSE(got.body);
  EXPECT_EQ(download::display_error(got.body.error()),
            "Google Drive won't give this file now: Too many users have viewed or downloaded this file recently.");
}

}  // namespace
