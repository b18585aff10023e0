// The crash monitor's reports read back: the newest one not shown yet, each offered once, and the
// record taken from a report the monitor's own writer made (kind, signature, session, dump).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "crash/report.h"
#include "testing/temp_folder.h"
#include "windows/crash/report_file.h"

namespace {

namespace fs = std::filesystem;

// Makes a one-line file, or empties and rewrites one that is there. The stream is a temporary, so
// the file is closed when the statement ends. The folder must already exist, as opening a stream
// does not create it.
void touch(const fs::path& p) { std::ofstream(p) << "x\n"; }

TEST(CrashReportFiles, TheNewestUnshownReportIsOfferedOnce) {
  fixture::TempFolder dir("crash-files");
  const fs::path data = dir.path();
  EXPECT_EQ(crashui::unseen_report(data), std::nullopt) << "no crashes folder";
  fs::create_directories(data / "crashes");
  // Two of the five names count as reports. The .dmp and the "other" file carry later times than
  // the freeze report, so a choice by time alone would pick one of them and fail.
  for (const char* name : {"2026-12-18_10-00-00-crash.txt", "2026-12-19_08-00-00-freeze-2.txt",
                           "2026-12-19_09-00-00-crash.dmp", "notes.txt", "2026-12-19_09-30-00-other.txt"}) {
    touch(data / "crashes" / name);
  }
  const auto first = crashui::unseen_report(data);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->filename(), "2026-12-19_08-00-00-freeze-2.txt") << "the newest report; dumps and other files are not";
  crashui::mark_shown(data, *first);
  // Marking the newest report leaves the older one on offer, so reports come out newest first
  // until none is left.
  EXPECT_EQ(crashui::unseen_report(data)->filename(), "2026-12-18_10-00-00-crash.txt");
  crashui::mark_shown(data, *crashui::unseen_report(data));
  EXPECT_EQ(crashui::unseen_report(data), std::nullopt);
}

TEST(CrashReportFiles, ARecordIsReadBackFromTheMonitorsReport) {
  fixture::TempFolder dir("crash-files");
  crash::MonitorState state;
  state.recovered = true;
  state.session = crash::Session{.version = "0.5.2", .commit = "abc1234", .install = "deb", .os = "Linux",
                                 .os_version = "Debian 12", .arch = "x86_64"};
  const auto written = crash::report::write_report(std::nullopt, crash::ReportKind::freeze, state, dir.path(), std::nullopt);
  const auto read = crashui::read_report_file(written.path);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->kind, crash::ReportKind::freeze);
  EXPECT_EQ(read->signature, written.signature);
  EXPECT_EQ(read->text, written.text);
  EXPECT_TRUE(read->state.recovered);
  ASSERT_TRUE(read->state.session);
  EXPECT_EQ(read->state.session->version, "0.5.2");
  EXPECT_EQ(read->state.session->commit, "abc1234");
  EXPECT_EQ(read->state.session->install, "deb");
  EXPECT_EQ(read->state.session->os_version, "Debian 12");
  // Checked before the dump is made: with no .dmp beside the report, the record names none.
  EXPECT_EQ(read->dump, std::nullopt);
  // replace_extension changes `dump` itself, so the comparison below uses the .dmp path while
  // written.path still names the text file.
  fs::path dump = written.path;
  touch(dump.replace_extension(".dmp"));
  EXPECT_EQ(crashui::read_report_file(written.path)->dump, dump);
  // A path with no file behind it gives an empty result.
  EXPECT_EQ(crashui::read_report_file(dir.path() / "gone.txt"), std::nullopt);
}

}  // namespace
