// The queue's log lines in the program's UI language: translated texts, the language's plural
// forms and system errors without their number.
#include "extractq/queue_texts.h"

#include "texts/ui_language.h"
#include "i18n/catalogue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

namespace {

// German, made the program's catalogue before any test runs (the first translation of any test
// would build the program's own). Built by a test environment, after every table of the plural
// rules is set up.
const char* const kGerman =
    "@id\tlanguage.name\tDeutsch\n"
    "\tCouldn't extract {name}: {why}\t{name} ließ sich nicht entpacken: {why}\n"
    "\tNo space left on device\tKein Platz mehr auf dem Gerät\n"
    "\tThe archive was moved to the Trash\tDas Archiv liegt jetzt im Papierkorb\n"
    "@plural\tExtracted {n} file to {folder}|Extracted {n} files to {folder}\t"
    "{n} Datei nach {folder} entpackt|{n} Dateien nach {folder} entpackt\n";
bool german_installed = false;

class GermanCatalogue : public ::testing::Environment {
 public:
  void SetUp() override {
    auto built = intl::Catalogue::build({intl::CatalogueSource{"de", {}, kGerman}}, {"de"});
    german_installed = i18n::install_catalogue(std::move(built.catalogue));
  }
};
[[maybe_unused]] auto* const kGermanEnvironment = ::testing::AddGlobalTestEnvironment(new GermanCatalogue);

TEST(AppTexts, LinesFollowTheUiLanguage) {
  if (!german_installed) GTEST_SKIP() << "the program's catalogue was made before this test's";
  i18n::set_language(i18n::catalogue().find_language("de").index);
  const auto texts = extractq::app_texts();

  EXPECT_EQ(extractq::failure_text("a.zip", extract::io_errno(ENOSPC, "writing"), texts),
            "a.zip ließ sich nicht entpacken: Kein Platz mehr auf dem Gerät");

  extract::ExtractOutcome outcome;
  outcome.folder = "/downloads/a";
  outcome.files = 1;
  const auto one = extractq::summary_lines(outcome, extractq::TrashResult::not_asked, texts);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_NE(one[0].find("1 Datei nach "), std::string::npos) << one[0];
  EXPECT_NE(one[0].find("/downloads/a"), std::string::npos) << one[0];
  // The desktop's Trash, where the parts go.
  EXPECT_EQ(extractq::summary_lines(outcome, extractq::TrashResult::moved, texts).back(),
            "Das Archiv liegt jetzt im Papierkorb");
  outcome.files = 3;
  const auto three = extractq::summary_lines(outcome, extractq::TrashResult::not_asked, texts);
  ASSERT_EQ(three.size(), 1u);
  EXPECT_NE(three[0].find("3 Dateien nach "), std::string::npos) << three[0];

  i18n::set_language(i18n::catalogue().find_language("en").index);
}

}  // namespace
