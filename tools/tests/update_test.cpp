/*
 * Checks the parts of a tool update one by one: finding a digest in a checksum list, reading the
 * release answer, accepting a version as a folder name, verifying the list's signature and wording
 * the errors. The inputs are written in the tests, apart from the signatures, which come from two
 * gpg keys made on the spot. Many checks compare whole error texts, so a change of wording or of
 * column counting shows up here.
 */
#include "tools/update/checksum_list.h"
#include "tools/update/release.h"
#include "tools/update/signature.h"
#include "tools/update/update_error.h"

#include "tools/tests/tool_fixtures.h"

#include <gtest/gtest.h>

namespace {

using tools_update::ToolUpdateError;

// 64 hex digits, the length of a SHA-256 digest. The cases below lengthen it or put other text
// around it.
const std::string kHex = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";

TEST(ChecksumList, FindsTheFirstUsableLineForTheName) {
  const auto want = tools_update::digest_from_hex(kHex);
  ASSERT_TRUE(want);
  // Each case holds a label, the list's text and whether "tool.zip" should be found. The short
  // digest has 40 digits and must not end the search. kHex with a 0 added has 65, and 63 a's with
  // a g have the right length but one character that isn't hex.
  const std::tuple<const char*, std::string, bool> cases[] = {
      {"binary mark", kHex + " *tool.zip\n", true},
      {"two spaces, CR LF", "x\r\n" + kHex + "  tool.zip\r\n", true},
      {"tab", kHex + "\ttool.zip", true},
      {"upper case", "00112233445566778899AABBCCDDEEFF00112233445566778899AABBCCDDEEFF  tool.zip\n", true},
      {"folder part does not match", kHex + "  dist/tool.zip\n", false},
      {"short digest skipped, later line used",
       "0011223344556677889900112233445566778899  tool.zip\n" + kHex + "  tool.zip\n", true},
      {"odd digits", kHex + "0  tool.zip\n", false},
      {"not hex", std::string(63, 'a') + "g  tool.zip\n", false},
      {"other name", kHex + "  tool.zip.sig\n", false},
  };
  for (const auto& [name, list, found] : cases) {
    const auto got = tools_update::checksum_for(list, "tool.zip");
    EXPECT_EQ(got.has_value(), found) << name;
    // Comparing values also shows that the upper-case line gives the same digest, and that the
    // later line was used after the short one.
    if (got && found) {
      EXPECT_EQ(*got, *want) << name;
    }
  }
}

TEST(ReleaseAnswer, ReadsTagAndAssetsAndNamesWhatIsMissing) {
  const auto release = tools_update::read_release(
      R"({"id": 5, "tag_name": "2025.01.15", "draft": false, "assets": [
        {"name": "a.zip", "browser_download_url": "http://x/a.zip", "size": 3},
        {"name": "a.zip", "browser_download_url": "http://x/second"}]})");
  ASSERT_TRUE(release) << release.error();
  EXPECT_EQ(release->tag_name, "2025.01.15");
  // Two assets share this name and the first one wins. Keys the reader doesn't need, such as id
  // and size, are passed over.
  EXPECT_EQ(tools_update::asset_url(release->assets, "a.zip").value(), "http://x/a.zip");
  EXPECT_EQ(tools_update::describe_error(tools_update::asset_url(release->assets, "SHA2-256SUMS.sig").error()),
            "the release has no SHA2-256SUMS.sig");
  // An empty asset list is a valid release, while a missing one is an error, as the next check
  // shows.
  EXPECT_TRUE(tools_update::read_release(R"({"tag_name": "v1", "assets": []})"));

  const auto no_assets = tools_update::read_release(R"({"tag_name": "v1"})");
  EXPECT_NE(no_assets.error().find("assets"), std::string::npos) << no_assets.error();
  const auto no_url = tools_update::read_release(R"({"tag_name": "v1", "assets": [{"name": "a"}]})");
  EXPECT_NE(no_url.error().find("browser_download_url"), std::string::npos) << no_url.error();
  // Text after the end of the object makes the whole answer fail, even if it is valid JSON itself.
  EXPECT_FALSE(tools_update::read_release(R"({"tag_name": "v1", "assets": []} {})"));
  const auto nested = [](int levels) {
    // The outer object is one level and the arrays add levels - 1, so nested(127) is 127 deep and
    // is the deepest accepted. The nesting sits under a key the reader doesn't need, so the limit
    // holds for skipped values too.
    return R"({"tag_name": "v1", "assets": [], "x": )" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  EXPECT_TRUE(tools_update::read_release(nested(127)));
  EXPECT_FALSE(tools_update::read_release(nested(128)));

  // The array form: every element needed, in the order of the object's keys.
  const auto whole = tools_update::read_release(R"(["v1",[["a.zip","https://h.example/a.zip"]]])");
  ASSERT_TRUE(whole) << whole.error();
  EXPECT_EQ(*whole, *tools_update::read_release(
                        R"({"tag_name":"v1","assets":[{"name":"a.zip","browser_download_url":"https://h.example/a.zip"}]})"));
  // The two forms can be mixed: here the release is an object and its asset an array.
  EXPECT_EQ(tools_update::read_release(R"({"tag_name":"v1","assets":[["a.zip","https://h.example/a.zip"]]})"), whole);
  // Columns count from 1. A missing element is reported at the bracket that closes too soon: in
  // ["v1"] that is column 6. An extra element is reported at its last character: in ["v1",[],"x"]
  // the quote that closes x is column 12.
  struct Case {
    const char* body;
    const char* error;
  } const refused[] = {
      {R"(["v1"])", "invalid length 1, expected struct Release with 2 elements at line 1 column 6"},
      {R"([])", "invalid length 0, expected struct Release with 2 elements at line 1 column 2"},
      {R"(["v1",[["a.zip"]]])", "invalid length 1, expected struct Asset with 2 elements at line 1 column 16"},
      {R"(["v1",[],"x"])", "trailing characters at line 1 column 12"},
      {R"(["v1",[["a","u","x"]]])", "trailing characters at line 1 column 19"},
      {R"([1,[]])", "invalid type: integer `1`, expected a string at line 1 column 2"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.body);
    const auto read = tools_update::read_release(c.body);
    // The error may be read only when reading has failed, so this check has to come first and end
    // the test.
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error(), c.error);
  }
}

TEST(ReleaseAnswer, VersionNamesAFolderOnly) {
  // The version becomes the name of one folder, so a leading dot, either kind of slash and a colon
  // are all refused. No case depends on the platform the test runs on.
  for (const char* bad : {"", ".hidden", "..", "a/b", "c:x", "a\\b"}) {
    EXPECT_EQ(tools_update::check_version_folder(bad).error().kind, ToolUpdateError::Kind::BadRelease) << bad;
  }
  EXPECT_EQ(tools_update::describe_error(tools_update::check_version_folder("a/b").error()),
            "unexpected release data: version \"a/b\"");
  EXPECT_TRUE(tools_update::check_version_folder("2025.01.15"));
}

TEST(SignedList, OnlyThePinnedKeysSignatureOverTheExactBytesPasses) {
  const tools_fixture::Signer publisher("publisher");
  // Its signatures are well formed and differ only in the key, so a check that merely looked for a
  // valid signature would wrongly pass.
  const tools_fixture::Signer stranger("stranger");
  const std::string list = kHex + "  tool.zip\n";
  const auto key = publisher.public_key();
  EXPECT_TRUE(tools_update::verify_with_key(key, list, publisher.sign(list)));
  EXPECT_TRUE(tools_update::verify_with_key(key, list, publisher.sign(list, true))) << "armoured signature";
  // The checksum reader accepts CR LF lines, but the signature covers the exact bytes. A list must
  // therefore be verified just as it was received, before any change to its line ends.
  EXPECT_FALSE(tools_update::verify_with_key(key, kHex + "  tool.zip\r\n", publisher.sign(list))) << "changed bytes";
  EXPECT_FALSE(tools_update::verify_with_key(key, list, stranger.sign(list))) << "another key";
  EXPECT_FALSE(tools_update::verify_with_key(key, list, "")) << "no signature";
  // Bytes that can't be read as a signature give a plain refusal, the same result as a wrong key.
  EXPECT_FALSE(tools_update::verify_with_key(key, list, "garbage")) << "not a signature";
  EXPECT_FALSE(tools_update::verify_with_key("", list, publisher.sign(list))) << "no key built in";
}

TEST(UpdateErrorText, EachKindReads) {
  // A network error gets a prefix before its text, while the adapter error below is shown just as
  // it was given.
  EXPECT_EQ(tools_update::describe_error(ToolUpdateError::network("timed out")), "network: timed out");
  EXPECT_EQ(tools_update::describe_error(ToolUpdateError::not_signed()),
            "the release's checksum list is not signed by its publisher's key");
  EXPECT_EQ(tools_update::describe_error(ToolUpdateError::bad_checksum()),
            "the downloaded program doesn't match its signed checksum");
  EXPECT_EQ(tools_update::describe_error(ToolUpdateError::other("")), "");
  EXPECT_EQ(tools_update::describe_error(ToolUpdateError::adapter("the network adapter eth9 is not connected")),
            "the network adapter eth9 is not connected");
}

}  // namespace
