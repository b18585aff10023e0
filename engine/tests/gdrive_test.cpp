#include "engine/sites/gdrive.h"

#include "engine/tests/test_values.h"

#include <gtest/gtest.h>

namespace {

using gdrive::DriveKind;

using engine_test::u;
using engine_test::kDriveId;
std::string id() { return kDriveId; }

TEST(Drive, ParseAddress) {
  struct Case {
    const char* name;
    std::string address;
    std::optional<DriveKind> kind;
    std::optional<std::string> account{};
    std::optional<std::string> key{};
  };
  const Case cases[] = {
      {"file page", "https://drive.google.com/file/d/" + id() + "/view", DriveKind::File},
      {"host in capitals, trailing slash", "https://DRIVE.google.com/file/d/" + id() + "/view/", DriveKind::File},
      {"fifth segment", "https://drive.google.com/file/d/" + id() + "/view/x", std::nullopt},
      {"account index and authuser", "https://drive.google.com/file/u/0/d/" + id() + "/view?authuser=3",
       DriveKind::File, "3"},
      {"u without digits", "https://drive.google.com/file/u/x/d/" + id(), std::nullopt},
      {"24-character id", "https://drive.google.com/file/d/" + id().substr(0, 24), std::nullopt},
      {"ftp scheme", "ftp://drive.google.com/file/d/" + id(), std::nullopt},
      {"folder", "https://drive.google.com/drive/u/1/mobile/folders/" + id() + "/more", DriveKind::Folder, "1"},
      {"folder view", "https://drive.google.com/embeddedfolderview?id=" + id(), DriveKind::Folder},
      {"drive folders alone", "https://drive.google.com/drive/folders", std::nullopt},
      {"uc with resource key", "https://drive.google.com/uc?id=" + id() + "&resourcekey=&resourcekey=k2",
       DriveKind::File, std::nullopt, "k2"},
      {"uc with two ids", "https://drive.google.com/uc?id=" + id() + "&id=" + id(), std::nullopt},
      {"content host with confirm", "https://drive.usercontent.google.com/download?id=" + id() + "&confirm=t",
       std::nullopt},
      {"spreadsheet", "https://docs.google.com/spreadsheets/d/" + id() + "/edit", DriveKind::Spreadsheets},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto link = gdrive::parse_address(u(c.address));
    ASSERT_EQ(link.has_value(), c.kind.has_value());
    if (!link) continue;
    EXPECT_EQ(link->kind, *c.kind);
    EXPECT_EQ(link->id, kDriveId);
    EXPECT_EQ(link->account, c.account);
    EXPECT_EQ(link->resource_key, c.key);
  }
}

TEST(Drive, DirectAndOpenAddresses) {
  const auto file = u("http://drive.google.com:8080/file/d/" + id() + "/view?resourcekey=rk&authuser=2");
  EXPECT_EQ(gdrive::direct_address(file)->href(), "http://drive.usercontent.google.com:8080/download?id=" + id() +
                                                      "&export=download&confirm=t&resourcekey=rk&authuser=2");
  EXPECT_EQ(gdrive::open_link_for(file)->href(), "http://drive.google.com:8080/open?id=" + id() + "&resourcekey=rk");
  EXPECT_EQ(gdrive::direct_address(u("https://docs.google.com/drawings/d/" + id() + "/edit"))->href(),
            "https://docs.google.com/drawings/d/" + id() + "/export/png");
  EXPECT_EQ(gdrive::direct_address(u("https://docs.google.com/spreadsheets/d/" + id()))->href(),
            "https://docs.google.com/spreadsheets/d/" + id() + "/export?format=xlsx");
  const auto confirmed = u("https://drive.usercontent.google.com/download?id=" + id() + "&confirm=t");
  EXPECT_FALSE(gdrive::direct_address(confirmed).has_value());
  EXPECT_TRUE(gdrive::is_file_link(confirmed));
  EXPECT_FALSE(gdrive::direct_address(u("https://drive.google.com/drive/folders/" + id())).has_value());
  EXPECT_TRUE(gdrive::folder_refusal(u("https://drive.google.com/drive/folders/" + id())).has_value());
  EXPECT_FALSE(gdrive::folder_refusal(u("https://drive.google.com/file/d/" + id())).has_value());
}

TEST(Drive, ClassifyRefusal) {
  const auto drive = u("https://drive.google.com/file/d/" + id());
  const auto sign_in = gdrive::classify_refusal(drive, u("https://Accounts.Google.com/signin"), 200);
  ASSERT_TRUE(sign_in);
  EXPECT_TRUE(std::holds_alternative<download::Refusal::SignIn>(sign_in->value));
  const auto no_access = gdrive::classify_refusal(drive, drive, 403);
  ASSERT_TRUE(no_access);
  EXPECT_TRUE(std::holds_alternative<download::Refusal::NoAccess>(no_access->value));
  EXPECT_FALSE(gdrive::classify_refusal(drive, u("https://example.com/"), 403));
}

TEST(Drive, ConfirmPages) {
  const auto page = u("https://drive.usercontent.google.com/download?id=" + id() + "&export=download");
  struct Case {
    const char* name;
    std::string text;
    std::string want;  // the address, "refused: message", or "" for nothing
  };
  const std::string long_caption(301, 'x');
  const Case cases[] = {
      {"form with hidden inputs",
       "<form id=\"download-form\" action=\"/download?confirm=old&confirm=again\" method=get>"
       "<input type=\"hidden\" name=\"id\" value=\"" + id() + "\"><input type=HIDDEN name=confirm value=t>"
       "<input type=submit name=go value=1></form>",
       "https://drive.usercontent.google.com/download?confirm=t&id=" + id()},
      {"form back to the same page",
       "<form id='download-form' action='/download'><input type=hidden name=export value=download>"
       "<input type=hidden name=id value=" + id() + "></form>",
       ""},
      {"download link", "<a href=\"/uc?export=download&amp;confirm=abc&amp;id=" + id() + "\">x</a>",
       "https://docs.google.com/uc?export=download&confirm=abc&id=" + id()},
      {"caption", "<p class=\"uc-error-caption\">Too many users</p>", "refused: Too many users"},
      {"subcaption wins", "<p class=uc-error-caption>A</p><p class=uc-error-subcaption>B</p>", "refused: B"},
      {"long caption cut", "<p class=uc-error-caption>" + long_caption + "</p>",
       "refused: " + long_caption.substr(0, 300) + "\u2026"},
      {"nothing", "<html>hello</html>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = gdrive::follow_confirm_page(page, c.text);
    std::string text;
    if (const auto* a = std::get_if<url::Url>(&got)) text = a->href();
    if (const auto* r = std::get_if<download::Refusal>(&got))
      text = "refused: " + std::get<download::Refusal::Drive>(r->value).message;
    EXPECT_EQ(text, c.want);
  }
  EXPECT_TRUE(std::holds_alternative<std::monostate>(
      gdrive::follow_confirm_page(u("https://example.com/"), "<p class=uc-error-caption>A</p>")));
}

}  // namespace
