// The help pages' addresses (the local help folder first, else the web site in the UI language)
// and the problem report's facts with the issue form's address.
#include <gtest/gtest.h>

#include "texts/tests/texts_env.h"

#include <filesystem>

#include "app/help/help_pages.h"
#include "app/help/source_revision.h"
#include "app/help/system_information.h"
#include "core/version.h"
#include "testing/child_process.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Passing std::nullopt as the program folder leaves only the web form, so each want is what
// follows site_base(). The tag is matched to a site language: pt-BR becomes pt-br, de-AT falls
// back to de, pt_PT to pt, while en and the unknown xx get no language folder. README.md stands
// for the help folder itself, an empty reference for the site's root. Only a lower-case .md is
// taken off, so Notes.MD becomes Notes.MD.html, and the anchor begins at the first #.
TEST(HelpPages, WebAddressesInTheUiLanguage) {
  const std::string base = help::site_base();
  const struct {
    const char* reference;
    const char* language;
    std::string want;
  } kCases[] = {
      {"queues-and-scheduler.md#the-scheduler-window", "pt-BR", "/pt-br/help/queues-and-scheduler.html#the-scheduler-window"},
      {"README.md", "de-AT", "/de/help/"},
      {"", "en", "/"},
      {"README.md#tutorials", "en", "/help/#tutorials"},
      {"video", "xx", "/help/video.html"},
      {"Notes.MD", "ja", "/ja/help/Notes.MD.html"},
      {"a.md#b#c", "zh-Hans", "/zh-hans/help/a.html#b#c"},
      {"options.md", "pt_PT", "/pt/help/options.html"},
      {".md", "fr", "/fr/help/.html"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(help::help_page_location(c.reference, c.language, std::nullopt), base + c.want) << c.reference;
  }
  // Every want begins with a slash, so a base that ended in one would double it.
  EXPECT_FALSE(base.ends_with("/"));
}

TEST(HelpPages, TheLocalHelpFolderServesEveryLanguage) {
  const fixture::TempFolder scratch("help-pages");
  // The space in the folder's name makes the percent-encoding show: it must come out as %20 in the
  // file address.
  const fs::path program = scratch.path() / "my app";
  fs::create_directories(program / "help");
  const std::string web = help::help_page_location("video.md#top", "de", std::nullopt);
  // A help folder without index.html doesn't count as local help, so the web address is given
  // although the folder exists.
  EXPECT_EQ(help::help_page_location("video.md#top", "de", program), web) << "no index.html";
  fixture::write_text_file(program / "help" / "index.html", "index");
  fixture::write_text_file(program / "help" / "video.html", "video");
  const std::string folder = "file://" + scratch.path().string() + "/my%20app/help/";
  // German is asked for, yet the local address has no language folder; the anchor is carried over
  // as on the web.
  EXPECT_EQ(help::help_page_location("video.md#top", "de", program), folder + "video.html#top");
  // Here an empty reference means the help's index, unlike on the web, where it means the site's
  // root.
  EXPECT_EQ(help::help_page_location("", "ja", program), folder + "index.html");
  EXPECT_EQ(help::help_page_location("README.md", "en", program), folder + "index.html");
  // The fallback is made page by page: with index.html present, a page lacking its .html file
  // still gets its web address.
  EXPECT_EQ(help::help_page_location("missing.md", "de", program), help::help_page_location("missing.md", "de", std::nullopt));
}

TEST(ProblemReport, TheFiveFactsAndTheFormsAddress) {
  zdtest::use_language("en");
  // PRETTY_NAME wins over NAME, and the kernel release is put after it.
  EXPECT_EQ(help::os_version_text("NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "6.1.0-18-amd64"),
            "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64");
  // Without PRETTY_NAME, NAME and VERSION are joined; either kind of quote is taken off, \" is
  // unescaped, and an empty kernel release leaves out the Linux suffix.
  EXPECT_EQ(help::os_version_text("NAME='Some OS'\nVERSION=\"2 \\\"x\\\"\"\n", ""), "Some OS 2 \"x\"");
  EXPECT_EQ(help::os_version_text("", "6.1"), "Linux, Linux 6.1");

  const auto fields = help::system_information();
  // An ASSERT, since the loop and the checks after it index the five fields directly.
  ASSERT_EQ(fields.size(), 5u);
  const char* labels[] = {"os", "os-version", "version", "language", "install"};
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(fields[i].label, labels[i]);
    EXPECT_FALSE(fields[i].value.empty()) << labels[i];
  }
  EXPECT_EQ(fields[0].value, "Linux");
  EXPECT_EQ(fields[2].value, std::string(build::kVersion) + " (" + std::string(help::source_revision()) + ")");
  EXPECT_EQ(fields[3].value, "en");
  EXPECT_EQ(fields[4].value, "Built from source") << "the test program lies in its build folder";

  const std::string address = help::problem_report_address(
      "https://code.example/o/r", {{"os", "Linux"}, {"os-version", "Debian 12 (bookworm)"}, {"version", "0.5.2 (unknown)"},
                                   {"language", "pt-BR"}, {"install", "The .tar.gz"}});
  // The labels become the query's keys in the order given. Values are form-encoded: a space
  // becomes +, parentheses become %28 and %29, while dots and hyphens stay.
  EXPECT_EQ(address,
            "https://code.example/o/r/issues/new?template=bug.yml&os=Linux&os-version=Debian+12+%28bookworm%29"
            "&version=0.5.2+%28unknown%29&language=pt-BR&install=The+.tar.gz");
}

}  // namespace
