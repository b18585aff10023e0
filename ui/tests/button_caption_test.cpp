// A button's caption in the UI language: a translation keeps its own access-key marks; the English
// caption gets one before the character at the given position (counted in characters).
#include <gtest/gtest.h>

#include <optional>

#include "ui/controls/button.h"

namespace {

TEST(ButtonCaption, AccessKeyOnlyOnTheEnglishCaption) {
  struct Case {
    const char* english;
    const char* translated;
    std::optional<std::size_t> index;
    const char* shown;
  };
  const Case cases[] = {
      {"Start Download", "Start Download", 0, "&Start Download"},
      {"Start Download", "Start Download", 6, "Start &Download"},
      {"Start Download", "&Télécharger", 0, "&Télécharger"},       // the translation's own mark
      {"Start Download", "Télécharger", 0, "Télécharger"},         // none added to a translation
      {"Yes", "Yes", std::nullopt, "Yes"},
      {"Öffnen", "Öffnen", 1, "Ö&ffnen"},                          // characters, not bytes
      {"OK", "OK", 5, "OK"},                                        // past the end: unmarked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(winui::access_caption(c.english, c.translated, c.index), c.shown);
  }
}

}  // namespace
