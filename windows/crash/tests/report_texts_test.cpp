// The crash report window's choices: the headline by kind and state, the status
// line's order and numbers, the copied text with what the user typed, the issue form's fields.
#include <gtest/gtest.h>

#include <string>

#include "windows/crash/report_texts.h"

namespace {

using crash::ReportKind;
using crashui::ReportProgress;

TEST(CrashReportTexts, HeadlineFollowsTheProgramsState) {
  // Panic rows differ by `running`, freeze rows by `recovered`. The exit row has `running` set and
  // still expects the "closed unexpectedly" text, so that flag must not decide the headline for
  // every kind.
  const struct {
    ReportKind kind;
    bool running, recovered;
    const char* headline;
  } cases[] = {
      {ReportKind::panic, true, false, "ZARO Download hit an internal error"},
      {ReportKind::panic, false, false, "ZARO Download closed unexpectedly"},
      {ReportKind::freeze, true, false, "ZARO Download stopped responding"},
      {ReportKind::freeze, true, true, "ZARO Download stopped responding for a while"},
      {ReportKind::crash, false, false, "ZARO Download closed unexpectedly"},
      {ReportKind::exit, true, false, "ZARO Download closed unexpectedly"},
  };
  for (const auto& c : cases) {
    // The rows share one expectation, so the trace names the kind and flags of the row that
    // failed.
    SCOPED_TRACE(std::string(crash::kind_name(c.kind)) + (c.running ? " running" : "") + (c.recovered ? " recovered" : ""));
    EXPECT_EQ(crashui::headline(c.kind, c.running, c.recovered), c.headline);
  }
}

TEST(CrashReportTexts, StatusLineInItsOrder) {
  // Every member is filled here, so the test shows that a running fetch wins over the rest. The
  // sizes divide by 1,048,576: 1,572,864 bytes read as 1.5 MB and 3,145,728 as 3.0 MB.
  ReportProgress fetching{ReportProgress::Fetching{1'572'864, 3'145'728}, "broken", github::Found{7, "Crash"}, true};
  // With no total known, the line shows "?" in its place instead of a number.
  ReportProgress unknown{ReportProgress::Fetching{0, std::nullopt}};
  // "broken" is set here and in the next two as well. A found issue goes before it, then a search
  // still under way, and the failure text shows when neither is there.
  ReportProgress found{std::nullopt, "broken", github::Found{12, "Crash in the list", "u", "open"}, false};
  ReportProgress searching{std::nullopt, "broken", std::nullopt, true};
  ReportProgress failed{std::nullopt, "broken"};
  EXPECT_EQ(crashui::status_line(fetching), "Making the report readable: fetching the symbols (1.5 of 3.0 MB)\u2026");
  EXPECT_EQ(crashui::status_line(unknown), "Making the report readable: fetching the symbols (0.0 of ? MB)\u2026");
  EXPECT_EQ(crashui::status_line(found), "Already reported as issue #12: Crash in the list");
  EXPECT_EQ(crashui::status_line(searching), "Looking for this problem on GitHub\u2026");
  // rfind with position 0 can match at the start alone, so this tests the prefix and leaves the
  // rest of the sentence free to change.
  EXPECT_EQ(crashui::status_line(failed)->rfind("The symbols couldn't be fetched", 0), 0u);
  // Nothing under way and nothing to tell gives no line at all, which differs from an empty
  // string.
  EXPECT_EQ(crashui::status_line(ReportProgress{}), std::nullopt);
}

TEST(CrashReportTexts, CopiedTextStartsWithWhatWasTyped) {
  EXPECT_EQ(crashui::combined_text("", "REPORT"), "REPORT");
  // Spaces, tabs and line breaks alone count as nothing typed, so the heading is left out too.
  EXPECT_EQ(crashui::combined_text(" \n\t ", "REPORT"), "REPORT");
  // Both ends of the typed text are trimmed, and one blank line parts it from the report.
  EXPECT_EQ(crashui::combined_text("  pressed Stop \n", "REPORT"), "What I was doing:\npressed Stop\n\nREPORT");
}

TEST(CrashReportTexts, IssueFormCarriesTheReportsFields) {
  crash::ReportRecord report;
  report.kind = ReportKind::freeze;
  report.state.recovered = true;
  report.signature = "freeze in list_rows";
  report.text = "the report";
  report.state.session = crash::Session{.version = "0.5.2", .commit = "abc", .install = "deb", .os = "Debian",
                                        .os_version = "12"};
  const crash::CodeHost host{"http://127.0.0.1:9", "http://127.0.0.1:9", "owner/name"};
  const std::string url = crashui::issue_form_address(report, "  typing  ", host);
  // The expected address comes from the same builder, so this pins what is handed to it: the
  // title, the fields in their order, the trimmed typing, the report and the note for a cut text.
  // How the address is encoded is not tested here.
  EXPECT_EQ(url, github::new_issue_url("The window stopped responding (it recovered): freeze in list_rows",
                                       {{"version", "0.5.2 (abc)"}, {"os", "Debian"}, {"os-version", "12"},
                                        {"install", "deb"}, {"kind", "freeze"}, {"signature", "freeze in list_rows"},
                                        {"what", "typing"}},
                                       "the report",
                                       "(The report was cut to fit here. The whole of it is in the .txt file in the "
                                       "folder that just opened: please drag it into this box.)",
                                       host));
  // The record is used again without its session. The signature and the recovered flag stay as
  // they were, and the title must now follow the crash kind.
  report.state.session.reset();
  report.kind = ReportKind::crash;
  const std::string bare = crashui::issue_form_address(report, "", host);
  EXPECT_NE(bare.find("title=ZARO+crashed%3A+"), std::string::npos) << bare;
  // The version field is still put together from two empty parts, which leaves a space and "()",
  // encoded as +%28%29. The os field stays in the address with no value.
  EXPECT_NE(bare.find("&version=+%28%29&os=&"), std::string::npos) << "no session: empty fields\n" << bare;
}

}  // namespace
