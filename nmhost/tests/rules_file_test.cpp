// The capture rules as the host keeps them between messages: every kind of change to the list file
// is seen at the next message, and an unchanged list of thousands of downloads is not read again.
#include "nmhost/answer.h"
#include "nmhost/message_loop.h"
#include "nmhost/rules_file.h"

#include "testing/child_process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace {

namespace fs = std::filesystem;

std::string store_with_min_kb(int kb, std::size_t downloads = 0) {
  std::string items;
  for (std::size_t i = 0; i < downloads; ++i) {
    if (i) items += ',';
    items += R"({"id":)" + std::to_string(i + 1) + R"(,"url":"https://files.test/folder/a-rather-long-file-name-)" +
             std::to_string(i) + R"(.iso","file":"a-rather-long-file-name.iso","dir":"/home/user/Downloads",)"
             R"("size":123456789,"downloaded":12345678,"status":"Stopped","added":"2026-01-01T00:00:00Z",)"
             R"("category":"Compressed","queue":"Main","referer":"https://files.test/","connections":8,)"
             R"("segments":[[0,1000],[1000,2000],[2000,3000],[3000,4000]],"checksum":null,"comment":""})";
  }
  return R"({"version":3,"items":[)" + items + R"(],"settings":{"capture_min_kb":)" + std::to_string(kb) + "}}";
}

// The file's times set back an hour, as a list saved long ago.
void age(const fs::path& file) {
  const timespec times[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

class RulesFile : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("VORQ_DATA_DIR", folder_.path().c_str(), 1); }
  void TearDown() override { ::unsetenv("VORQ_DATA_DIR"); }
  fs::path list() const { return folder_.path() / "downloads.json"; }

  fixture::TempFolder folder_{"zd-nmhost-rules"};
};

TEST_F(RulesFile, EveryChangeIsSeenAtTheNextMessage) {
  capture::RulesFile rules;
  EXPECT_EQ(rules.current(), capture::default_rules()) << "no list yet";

  fixture::write_text_file(list(), store_with_min_kb(7));
  age(list());
  EXPECT_EQ(rules.current().capture_min_kb, 7u);
  EXPECT_EQ(rules.current().capture_min_kb, 7u);

  // Saved as the program saves: a new file renamed over the old one.
  fixture::write_text_file(folder_.path() / "next", store_with_min_kb(8));
  age(folder_.path() / "next");
  fs::rename(folder_.path() / "next", list());
  EXPECT_EQ(rules.current().capture_min_kb, 8u);

  // Rewritten in place, same size, twice within a clock tick of the read.
  fixture::write_text_file(list(), store_with_min_kb(5));
  EXPECT_EQ(rules.current().capture_min_kb, 5u);
  fixture::write_text_file(list(), store_with_min_kb(6));
  EXPECT_EQ(rules.current().capture_min_kb, 6u);

  fixture::write_text_file(list(), "{not json");
  EXPECT_EQ(rules.current(), capture::default_rules()) << "unreadable";
  fixture::write_text_file(list(), store_with_min_kb(9));
  EXPECT_EQ(rules.current().capture_min_kb, 9u);
  fs::remove(list());
  EXPECT_EQ(rules.current(), capture::default_rules()) << "removed";

  // Not a regular file: a FIFO never blocks the host, a device never fills its memory.
  ASSERT_EQ(::mkfifo(list().c_str(), 0600), 0);
  EXPECT_EQ(rules.current(), capture::default_rules()) << "a FIFO";
  fs::remove(list());
  fs::create_symlink("/dev/zero", list());
  EXPECT_EQ(rules.current(), capture::default_rules()) << "a device";
}

// Hundreds of messages against a list of 5,000 downloads: reading the list for each took a tenth of
// a second a message.
TEST_F(RulesFile, UnchangedListIsNotReadForEveryMessage) {
  fixture::write_text_file(list(), store_with_min_kb(3, 5000));
  age(list());
  std::string frames;
  constexpr int kMessages = 300;
  for (int i = 0; i < kMessages; ++i) frames += nmhost::frame(R"({"hello":true})");
  fixture::write_text_file(folder_.path() / "in", frames);
  const int in = ::open((folder_.path() / "in").c_str(), O_RDONLY | O_CLOEXEC);
  const int out = ::open((folder_.path() / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(in, 0);
  ASSERT_GE(out, 0);
  const auto started = std::chrono::steady_clock::now();
  const auto served = nmhost::message_loop(in, out, [](const ipc::LaunchRequest&) { return nmhost::ok_answer(); });
  const auto took = std::chrono::steady_clock::now() - started;
  ::close(in);
  ::close(out);
  ASSERT_TRUE(served) << served.error();
  const std::string answers = fixture::read_text_file(folder_.path() / "out");
  EXPECT_NE(answers.find(R"("minKb":3)"), std::string::npos);
  EXPECT_LT(took, std::chrono::seconds(3)) << "the list was read again for the messages";
}

}  // namespace
