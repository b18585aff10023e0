#include "crash/log_setup.h"

#include "core/log.h"
#include "testing/temp_folder.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string numbered_lines(int from, int to) {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + "\n";
  return text;
}

// One process sets logging up once: the filter, the files and the rotation of a full file.
TEST(InitLogging, FilterFilesAndRotationAtStart) {
  // Kept: the process logs into it from here to its end.
  const fs::path data = fixture::make_temp_folder("zd-crash-log");
  const fs::path logs = data / "logs";
  write_file(logs / "vorq.log", std::string(3 * 1024 * 1024, 'x') + "\n");
  unsetenv("VORQ_LOG");
  logging::set_stderr_enabled(false);

  ASSERT_TRUE(crash::init_logging(data, "vorq"));
  EXPECT_FALSE(crash::init_logging(data, "vorq")) << "a second set-up is refused";

  logging::get("vorq_engine::http").info("engine info");
  logging::get("vorq_remote::http").info("remote info");
  logging::get("vorq_remote::http").warn("remote warning");
  logging::get("dwfl").warn("reader warning");
  logging::get("vorq_crash::monitor").error("reader error");
  logging::flush();

  const std::string current = read_file(logs / "vorq.log");
  EXPECT_NE(current.find("vorq_engine::http: engine info"), std::string::npos) << current;
  EXPECT_EQ(current.find("remote info"), std::string::npos);
  EXPECT_NE(current.find("remote warning"), std::string::npos);
  EXPECT_EQ(current.find("reader warning"), std::string::npos);
  EXPECT_NE(current.find("ERROR "), std::string::npos);
  EXPECT_EQ(current.find('\x1b'), std::string::npos) << "no colour codes in files";
  EXPECT_LE(current.size(), crash::kLogRotateBytes);
  EXPECT_EQ(fs::file_size(logs / "vorq.1.log"), 3u * 1024 * 1024 + 1) << "the full file moved on";
  logging::set_stderr_enabled(true);
}

TEST(RotatingLog, KeepsThreeOlderFilesAndNeverSplitsALine) {
  const fixture::TempFolder folder("zd-crash-log");
  const fs::path& logs = folder.path();
  logging::set_stderr_enabled(false);
  auto sink = logging::add_rotating_file_sink(logs / "t.log", 400, crash::kLogKeptFiles);
  ASSERT_TRUE(sink);
  for (int i = 0; i < 100; ++i) logging::get("vorq").warn("record {:03}", i);
  logging::flush();
  logging::remove_sink(*sink);
  logging::set_stderr_enabled(true);

  int files = 0;
  for (const auto& entry : fs::directory_iterator(logs)) {
    ++files;
    EXPECT_LE(fs::file_size(entry.path()), 400u) << entry.path();
    const std::string text = read_file(entry.path());
    EXPECT_TRUE(text.empty() || text.back() == '\n') << entry.path();
  }
  EXPECT_EQ(files, 4);
  EXPECT_NE(read_file(logs / "t.log").find("record 099"), std::string::npos);
  EXPECT_EQ(read_file(crash::numbered_log_path(logs, "t", 3)).find("record 000"),
            std::string::npos) << "the oldest lines are gone";
}

TEST(RecentLogLines, Cases) {
  struct Case {
    const char* name;
    std::string current;  // "-" for no file
    std::string older;
    std::size_t count;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"no files", "-", "-", 150, {}},
      {"current has enough", "a\nb\nc\n", "old\n", 2, {"b", "c"}},
      {"older fills up", "c\nd\n", "a\nb\n", 3, {"b", "c", "d"}},
      {"fewer than asked", "c\n", "a\nb\n", 150, {"a", "b", "c"}},
      {"no final line feed, CRLF", "a\r\nb", "-", 10, {"a", "b"}},
      {"only the older file", "-", "x\n", 10, {"x"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fixture::TempFolder folder("zd-crash-log");
    const fs::path& data = folder.path();
    if (c.current != "-") write_file(data / "logs" / "vorq.log", c.current);
    if (c.older != "-") write_file(data / "logs" / "vorq.1.log", c.older);
    EXPECT_EQ(crash::recent_log_lines(data, c.count), c.want);
  }
  const fixture::TempFolder folder("zd-crash-log");
  const fs::path& data = folder.path();
  write_file(data / "logs" / "vorq.log", numbered_lines(111, 150));
  write_file(data / "logs" / "vorq.1.log", numbered_lines(1, 110));
  const auto lines = crash::recent_log_lines(data, 150);
  ASSERT_EQ(lines.size(), 150u);
  EXPECT_EQ(lines.front(), "line 1");
  EXPECT_EQ(lines.back(), "line 150");
}

}  // namespace
