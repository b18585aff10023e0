#include "core/log.h"

#include "testing/temp_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using logging::Level;

struct FilterCase {
  const char* name;
  const char* filter;
  const char* module;
  Level want;
};

const FilterCase kFilterCases[] = {
    {"default: own module at info", "", "zarodownload", Level::info},
    {"default: own submodule at info", "", "zarodownload::engine", Level::info},
    {"default: other module at warn", "", "quickjs", Level::warn},
    {"default: prefix needs a :: boundary", "", "zarodownloader", Level::warn},
    {"blank text is the default", "  ", "zarodownload::engine", Level::info},
    {"single level applies to all", "debug", "zarodownload::engine", Level::debug},
    {"single level other module", "debug", "other", Level::debug},
    {"level names ignore case", "TRACE", "x", Level::trace},
    {"module pair", "warn,zarodownload::engine=trace", "zarodownload::engine", Level::trace},
    {"module pair covers submodules", "warn,zarodownload::engine=trace",
     "zarodownload::engine::http", Level::trace},
    {"module pair leaves siblings", "warn,zarodownload::engine=trace", "zarodownload::ipc",
     Level::warn},
    {"no default part means warn", "zarodownload::engine=trace", "zarodownload::ipc", Level::warn},
    {"module off", "zarodownload::ipc=off", "zarodownload::ipc", Level::off},
    {"longest prefix wins", "zarodownload=error,zarodownload::engine=debug",
     "zarodownload::engine::ftp", Level::debug},
    {"longest prefix wins in any order", "zarodownload::engine=debug,zarodownload=error",
     "zarodownload::engine", Level::debug},
    {"shorter prefix for others", "zarodownload=error,zarodownload::engine=debug",
     "zarodownload::ipc", Level::error},
    {"no partial segment match", "zarodownload::eng=trace", "zarodownload::engine", Level::warn},
    {"later duplicate wins", "x=debug,x=error", "x", Level::error},
    {"later default wins", "info,error", "x", Level::error},
    {"spaces around parts", " info , x = trace ,", "x", Level::trace},
    {"invalid parts ignored", "bogus,x=loud,=info,a::=debug,debug", "x", Level::debug},
    {"only invalid parts", "bogus", "zarodownload", Level::warn},
};

TEST(LogFilter, Levels) {
  logging::set_stderr_enabled(false);  // invalid rows warn
  for (const auto& c : kFilterCases) {
    SCOPED_TRACE(c.name);
    logging::init(c.filter);
    EXPECT_EQ(logging::level_for(c.module), c.want);
  }
  logging::init("");
  logging::set_stderr_enabled(true);
}

TEST(LogFilter, ParseReportsInvalidParts) {
  auto parsed =
      logging::parse_filter("info, bogus ,x=loud,zarodownload::engine=trace,=debug,a::::b=info");
  EXPECT_EQ(parsed.filter.default_level, Level::info);
  ASSERT_EQ(parsed.filter.modules.size(), 1u);
  EXPECT_EQ(parsed.filter.modules[0].first, "zarodownload::engine");
  EXPECT_EQ(parsed.filter.modules[0].second, Level::trace);
  EXPECT_EQ(parsed.invalid, (std::vector<std::string>{"bogus", "x=loud", "=debug", "a::::b=info"}));
}

TEST(LogFilter, LevelNames) {
  for (Level level :
       {Level::trace, Level::debug, Level::info, Level::warn, Level::error, Level::off}) {
    SCOPED_TRACE(logging::to_string(level));
    EXPECT_EQ(logging::parse_level(logging::to_string(level)), level);
  }
  EXPECT_EQ(logging::parse_level("verbose"), std::nullopt);
}

// Collects lines written while it lives; standard error stays quiet meanwhile.
class Capture {
 public:
  Capture()
      : id_(logging::add_line_sink([this](std::string_view line) {
          std::lock_guard lock(mutex_);
          lines_.emplace_back(line);
        })) {
    logging::set_stderr_enabled(false);
  }
  ~Capture() {
    logging::remove_sink(id_);
    logging::set_stderr_enabled(true);
    logging::init("");
  }
  std::vector<std::string> lines() {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> lines_;
  logging::SinkId id_;
};

TEST(Logger, WritesTimestampLevelModuleAndMessage) {
  Capture capture;
  logging::init("warn,test::writer=debug");
  auto log = logging::get("test::writer");
  EXPECT_EQ(log.module(), "test::writer");
  log.info("saved {} bytes to {}", 42, "a.bin");
  log.warn("slow");

  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 2u);
  // "2024-05-01 13:04:05.123 " then the rest; '9' stands for any digit.
  constexpr std::string_view kStamp = "9999-99-99 99:99:99.999 ";
  ASSERT_GT(lines[0].size(), kStamp.size());
  for (std::size_t i = 0; i < kStamp.size(); ++i) {
    SCOPED_TRACE(lines[0]);
    char c = lines[0][i];
    EXPECT_TRUE(kStamp[i] == '9' ? (c >= '0' && c <= '9') : c == kStamp[i]) << "at " << i;
  }
  EXPECT_EQ(lines[0].substr(kStamp.size()), "INFO  test::writer: saved 42 bytes to a.bin");
  EXPECT_TRUE(lines[1].ends_with(" WARN  test::writer: slow")) << lines[1];
}

TEST(Logger, FilteredOutLevelsWriteNothing) {
  Capture capture;
  logging::init("warn,test::quiet=error,test::off=off");
  auto quiet = logging::get("test::quiet");
  auto off = logging::get("test::off");
  auto other = logging::get("test::other");
  EXPECT_FALSE(quiet.enabled(Level::warn));
  EXPECT_TRUE(quiet.enabled(Level::error));
  quiet.warn("dropped");
  quiet.trace("dropped");
  off.error("dropped");
  other.info("dropped");
  quiet.error("kept");
  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with("ERROR test::quiet: kept")) << lines[0];
}

TEST(Logger, InitRelevelsExistingLoggers) {
  Capture capture;
  logging::init("warn");
  auto log = logging::get("test::later");
  EXPECT_FALSE(log.enabled(Level::debug));
  logging::init("test::later=debug");
  EXPECT_TRUE(log.enabled(Level::debug));
  EXPECT_TRUE(logging::get("test::later").enabled(Level::debug));
  log.debug("now visible");
  EXPECT_EQ(capture.lines().size(), 1u);
}

TEST(Logger, InvalidFilterPartsWarnOnce) {
  Capture capture;
  logging::init("debug,bogus,x=loud");
  auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("WARN  zarodownload::logging: "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"bogus\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"x=loud\""), std::string::npos) << lines[0];
}

TEST(Logger, InitFromEnvironment) {
  Capture capture;
  ASSERT_EQ(setenv("VORQ_LOG", "test::env=trace", 1), 0);
  logging::init_from_env();
  EXPECT_EQ(logging::level_for("test::env::x"), Level::trace);
  EXPECT_EQ(logging::level_for("zarodownload"), Level::warn);
  ASSERT_EQ(unsetenv("VORQ_LOG"), 0);
  logging::init_from_env();
  EXPECT_EQ(logging::level_for("test::env::x"), Level::warn);
  EXPECT_EQ(logging::level_for("zarodownload"), Level::info);
}

TEST(Logger, ConcurrentWritersLoseNothing) {
  Capture capture;
  logging::init("test::threads=info");
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 100; ++i) logging::get("test::threads").info("thread {} line {}", t, i);
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(capture.lines().size(), 400u);
}

TEST(Logger, FileSink) {
  const fixture::TempFolder folder("zd-log-test");
  const auto& dir = folder.path();
  auto file = dir / "logs" / "zarodownload.log";
  auto id = logging::add_file_sink(file);
  ASSERT_TRUE(id.has_value()) << id.error().message();
  logging::set_stderr_enabled(false);
  logging::init("test::file=info");
  logging::get("test::file").info("to the file");
  logging::get("test::file").debug("not to the file");
  logging::remove_sink(*id);
  logging::set_stderr_enabled(true);
  logging::init("");

  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("INFO  test::file: to the file\n"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find("not to the file"), std::string::npos);

  // A regular file where the folder should be.
  auto blocked = logging::add_file_sink(file / "nested.log");
  EXPECT_FALSE(blocked.has_value());
}

}  // namespace
