// The options test program run whole: a test of a file that reads no sample languages, after one
// whose file reads some, has the program's own catalogue in the language the process starts with,
// and the samples are back for their file's next test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "i18n/catalogue.h"
#include "testing/child_process.h"
#include "testing/window_test.h"
#include "texts/ui_language.h"

namespace whole_run_test {

TEST(WholeRun, AFileWithoutSamplesHasTheProgramsOwnCatalogue) {
  intl::Catalogue& catalogue = i18n::catalogue();
  EXPECT_EQ(i18n::current_language(), catalogue.default_language());
  const intl::LocaleMatch german = catalogue.find_language("de");
  ASSERT_TRUE(german.usable);
  EXPECT_EQ(std::string(catalogue.translate(german.index, "Cancel")), fixture::shipped_translation("de", "Cancel"));
}

// The German sample of the exception rows' file, then this file's test, then (repeated) the German
// sample again, in one process.
TEST(WholeRun, TestsOfFilesWithOtherCataloguesPassInOneProcess) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const fixture::ChildOutput run = fixture::run_child_for_output(
      {self,
       "--gtest_filter=ExceptionRows.LearnedCountsFollowTheUiLanguage:WholeRun.AFileWithoutSamplesHasTheProgramsOwnCatalogue",
       "--gtest_repeat=2"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("[  FAILED  ]"), std::string::npos) << run.output;
}

}  // namespace whole_run_test
