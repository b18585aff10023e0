/*
 * Checks the small JSON record through which a running instance tells clients its port, token and
 * process id, from its written form to publishing and withdrawing the file. Reading is strict
 * about the known members and lenient about extra ones. The file tests point VORQ_DATA_DIR at a
 * temporary folder, so the user's own channel file is not touched.
 */
#include "ipc/channel_file.h"

#include "core/json_value.h"
#include "test_support.h"
#include "testing/temp_folder.h"
#include "testing/text_case.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using ipc_test::ScopedEnv;

namespace {

const std::string kToken(64, 'a');

TEST(ChannelFile, WrittenForm) {
  EXPECT_EQ(ipc::encode_endpoint({5000, kToken, 42}), "{\"port\":5000,\"token\":\"" + kToken + "\",\"pid\":42}");
}

// A missing pid reads as 0, but a null one is an error, and 4294967295 is the largest that fits
// its 32 bits. The array form has no names to go by, so it needs exactly three elements in order.
// A repeated member is refused instead of letting one of the two win.
TEST(ChannelFile, Reading) {
  const ipc::Endpoint full{5000, "t", 42};
  const fixture::TextCase<std::optional<ipc::Endpoint>> cases[] = {
      {"object", R"({"port":5000,"token":"t","pid":42})", full},
      {"any order, pid optional", R"({"token":"t","port":5000})", ipc::Endpoint{5000, "t", 0}},
      {"array form", R"([5000,"t",42])", full},
      {"array of two", R"([5000,"t"])", std::nullopt},
      {"array of four", R"([5000,"t",42,1])", std::nullopt},
      {"port too big", R"({"port":70000,"token":"t"})", std::nullopt},
      {"port negative", R"({"port":-1,"token":"t"})", std::nullopt},
      {"port fraction", R"({"port":5000.5,"token":"t"})", std::nullopt},
      {"pid null", R"({"port":1,"token":"t","pid":null})", std::nullopt},
      {"pid too big", R"({"port":1,"token":"t","pid":4294967296})", std::nullopt},
      {"pid largest", R"({"port":1,"token":"t","pid":4294967295})", ipc::Endpoint{1, "t", 4294967295u}},
      {"token escapes", R"({"port":1,"token":"a\u0062"})", ipc::Endpoint{1, "ab", 0}},
      {"token not text", R"({"port":1,"token":5})", std::nullopt},
      {"missing token", R"({"port":1})", std::nullopt},
      {"missing port", R"({"token":"t"})", std::nullopt},
      {"duplicate port", R"({"port":1,"port":2,"token":"t"})", std::nullopt},
      {"extra nested member", R"({"x":{"y":[1,{"z":2}]},"port":1,"token":"t"})", ipc::Endpoint{1, "t", 0}},
      {"white space around", " \t\r\n{\"port\":1,\"token\":\"t\"}\r\n", ipc::Endpoint{1, "t", 0}},
      {"trailing comma", R"({"port":1,"token":"t"},)", std::nullopt},
      {"string", R"("port")", std::nullopt},
      {"empty", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = ipc::read_endpoint(c.text);
    if (c.want) {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(*got, *c.want);
    } else {
      EXPECT_FALSE(got);
    }
  }
}

TEST(ChannelFile, ReaderMessages) {
  // The position is where the reader could first tell: the closing brace is the 13th character of
  // the object, and the closing bracket below is the 7th of the array.
  EXPECT_EQ(ipc::read_endpoint(R"({"token":"t"})").error(), json::missing_field("port") + " at line 1 column 13");
  EXPECT_EQ(ipc::read_endpoint(R"([1,"t"])").error(),
            "invalid length 2, expected an array of 3 elements (port, token, pid) at line 1 column 7");
  EXPECT_TRUE(ipc::read_endpoint(R"({"port":1,"port":2,"token":"t"})").error().starts_with(json::duplicate_field("port")));
}

TEST(ChannelFile, NestingLimit) {
  const auto nested = [](int levels) {
    // The record's own object is the first level.
    return "{\"port\":1,\"token\":\"t\",\"x\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  // 128 levels are the object and 127 arrays inside x. The limit holds even though x is a member
  // the reader otherwise ignores.
  EXPECT_TRUE(ipc::read_endpoint(nested(128)));
  EXPECT_FALSE(ipc::read_endpoint(nested(129)));
}

TEST(ChannelFile, Tokens) {
  const std::string a = ipc::new_token(), b = ipc::new_token();
  EXPECT_NE(a, b);
  for (const auto& t : {a, b}) {
    EXPECT_EQ(t.size(), 64u);
    EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
}

TEST(ChannelFile, PublishAndWithdraw) {
  const fixture::TempFolder dir("zd-ipc");
  ScopedEnv data("VORQ_DATA_DIR", (dir.path() / "data").string());
  const auto file = ipc::endpoint_file();
  ASSERT_EQ(file, dir.path() / "data" / "ipc.json");

  const ipc::Endpoint mine{4242, ipc::new_token(), 7};
  // The data folder does not exist yet, so publishing has to create it too.
  ASSERT_TRUE(ipc::publish_endpoint(*file, mine));
  EXPECT_EQ(ipc::read_endpoint(ipc_test::read_file(*file)), mine);
  struct stat st {};
  ASSERT_EQ(::stat(file->c_str(), &st), 0);
  // The file holds the token that admits a client, so only its owner may read it, and only the
  // owner may enter the folder.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(file->parent_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Port and pid are equal here and only the token differs, which is enough to keep the file. An
  // instance that ends late thus can't remove the record of the one that replaced it.
  ipc::withdraw_endpoint(*file, ipc::Endpoint{4242, ipc::new_token(), 7});  // another instance's
  EXPECT_TRUE(fs::exists(*file));
  ipc::withdraw_endpoint(*file, mine);
  EXPECT_FALSE(fs::exists(*file));
}

TEST(ChannelFile, NoDataFolder) {
  // All three variables are cleared, so that the environment the tests run in can't supply a
  // folder.
  ScopedEnv data("VORQ_DATA_DIR", std::nullopt);
  ScopedEnv home("HOME", std::nullopt);
  ScopedEnv xdg("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(ipc::endpoint_file(), std::nullopt);
}

}  // namespace
