/*
 * Runs the catalogue checker over small tab-separated catalogues held in string literals and
 * compares the complete list of messages, so a surplus message fails a case just as a lost one
 * does. The main table changes one row of a faultless catalogue at a time and checks it against a
 * fixed list of looked-up texts. Messages carry line numbers counted from one, so the position of
 * a row in its literal is part of what is expected.
 */
#include "i18n/catalogue_check.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using intl::check_catalogue;
using intl::ListedText;

// Pairs of context and source text, where an empty context is the plain lookup. Together they
// bring an access key, a placeholder, a plural and a trailing ellipsis, so the cases below can
// break these rules one at a time.
const std::vector<ListedText> kListed = {
    {"", "&Open"}, {"menu", "Delete {n}"}, {"@plural", "{n} file|{n} files"}, {"", "Save\xE2\x80\xA6"}};

constexpr std::string_view kWhole =
    "@id\tlanguage.name\tDeutsch\n"
    "\t&Open\t\xC3\x96&ffnen\n"
    "menu\tDelete {n}\t{n} l\xC3\xB6schen\n"
    "@plural\t{n} file|{n} files\t{n} Datei|{n} Dateien\n"
    "\tSave\xE2\x80\xA6\tSpeichern\xE2\x80\xA6\n";

// The whole catalogue with one row replaced (or dropped when `row` is empty), plus `extra` lines.
std::string edited(std::string_view prefix, std::string_view row, std::string_view extra = "") {
  std::string out;
  std::size_t start = 0;
  while (start < kWhole.size()) {
    const std::size_t end = kWhole.find('\n', start);
    const std::string_view line = kWhole.substr(start, end - start);
    // The prefix is compared with the raw line, so a leading tab selects a row with an empty
    // context. Dropping a row moves the later ones up a line; replacing it keeps their numbers.
    if (line.starts_with(prefix)) {
      if (!row.empty()) out += std::string(row) + "\n";
    } else {
      out += std::string(line) + "\n";
    }
    start = end + 1;
  }
  return out + std::string(extra);
}

// Faults of single rows come first, then missing texts, then rows that are not looked up. A row
// that breaks the placeholder, plural or ellipsis rule is reported as missing too, because a
// rejected row does not count as a translation. An access-key fault leaves the row in place and
// gives one message.
TEST(CheckCatalogue, FindsEachFaultOfAWholeCatalogue) {
  struct Case {
    const char* name;
    std::string catalogue;
    std::vector<std::string> want;
  } const cases[] = {
      {"whole", std::string(kWhole), {}},
      {"text without its row", edited("menu\t", ""), {"missing: menu|Delete {n}"}},
      {"row in another context", edited("menu\t", "\tDelete {n}\t{n} l\xC3\xB6schen"),
       {"missing: menu|Delete {n}", "line 3: not looked up: |Delete {n}"}},
      {"row the program no longer looks up", std::string(kWhole) + "\tGone\tWeg\n", {"line 6: not looked up: |Gone"}},
      {"placeholder renamed", edited("menu\t", "menu\tDelete {n}\t{anzahl} l\xC3\xB6schen"),
       {"line 3: placeholders differ from the source text", "missing: menu|Delete {n}"}},
      {"access key lost", edited("\t&Open", "\t&Open\t\xC3\x96" "ffnen"),
       {"line 2: expected one access-key marker '&' before a character, found 0"}},
      {"two access keys", edited("\t&Open", "\t&Open\t&\xC3\x96&ffnen"),
       {"line 2: expected one access-key marker '&' before a character, found 2"}},
      {"access key where the source has none", edited("menu\t", "menu\tDelete {n}\t{n} &l\xC3\xB6schen"),
       {"line 3: access-key marker '&' where the source text has none (write && for an ampersand)"}},
      {"written ampersand is no marker", edited("menu\t", "menu\tDelete {n}\t{n} && mehr"), {}},
      {"plural with one form", edited("@plural", "@plural\t{n} file|{n} files\t{n} Dateien"),
       {"line 4: expected 2 nonempty plural forms", "missing: @plural|{n} file|{n} files"}},
      {"ellipsis lost", edited("\tSave", "\tSave\xE2\x80\xA6\tSpeichern"),
       {"line 5: trailing \xE2\x80\xA6 differs from the source text", "missing: |Save\xE2\x80\xA6"}},
      {"no own name", edited("@id", ""), {"no language.name row (@id<TAB>language.name<TAB>the language's own name)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(check_catalogue(c.catalogue, 2, kListed), c.want);
  }
}

// A form that stands for one number (Hebrew's one and two) names it in words: the count in
// brackets after them says it twice, whatever the count's placeholder is called. A form of many
// numbers keeps its count, and brackets elsewhere are the sentence's own.
TEST(CheckCatalogue, FindsTheCountOfOneNumberWrittenTwice) {
  const std::vector<ListedText> listed = {{"@plural", "{n} file|{n} files"},
                                          {"@plural", "{title}: {count} video|{title}: {count} videos"},
                                          {"@plural", "{n} of {total} video|{n} of {total} videos"}};
  // Bits 0 and 1 of the mask mark forms 1 and 2 as standing for one number; form 3 covers many
  // numbers, so its bit is clear.
  const intl::PluralForms hebrew(3, 0b011);
  const auto faults = [&](std::string_view file, std::string_view video, std::string_view of) {
    return check_catalogue("@id\tlanguage.name\tעברית\n@plural\t{n} file|{n} files\t" + std::string(file) +
                               "\n@plural\t{title}: {count} video|{title}: {count} videos\t" + std::string(video) +
                               "\n@plural\t{n} of {total} video|{n} of {total} videos\t" + std::string(of) + "\n",
                           hebrew, listed);
  };
  const std::string of_total = "{n} מתוך {total}|{n} מתוך {total}|{n} מתוך {total}";
  EXPECT_EQ(faults("קובץ אחד|שני קבצים|{n} קבצים", "{title}: סרטון אחד|{title}: שני סרטונים|{title}: {count} סרטונים", of_total),
            std::vector<std::string>{});
  EXPECT_EQ(faults("קובץ אחד ({n})|שני קבצים|{n} קבצים",
                   "{title}: סרטון אחד ({count})|{title}: שני סרטונים ({count})|{title}: {count} סרטונים", of_total),
            (std::vector<std::string>{
                "line 2: plural form 1 stands for one number and writes it twice, in words and as ({n}): leave ({n}) out",
                "line 3: plural form 1 stands for one number and writes it twice, in words and as ({count}): leave ({count}) out",
                "line 3: plural form 2 stands for one number and writes it twice, in words and as ({count}): leave ({count}) out"}));
  // The many-number form's count in brackets, and a bracketed placeholder that is not the count.
  EXPECT_EQ(faults("קובץ אחד|שני קבצים|קבצים ({n})", "{title}: סרטון אחד|{title}: שני סרטונים|{title}: {count} סרטונים",
                   "{n} מתוך ({total})|{n} מתוך {total}|{n} מתוך {total}"),
            std::vector<std::string>{});
}

TEST(ReadTextList, TakesTheRowsOfTheExtractedList) {
  const auto list = intl::read_text_list(
      "# comment\n\t&Open\t\nmenu\tA\\tB\t\n@plural\t{n} file|{n} files\t\n\t&Open\t\nbroken line\n");
  EXPECT_EQ(list.texts, (std::vector<ListedText>{{"", "&Open"}, {"menu", "A\tB"}, {"@plural", "{n} file|{n} files"}}));
  EXPECT_EQ(list.messages, std::vector<std::string>{"line 6: expected context, source text and an empty translation"});
}

// Ampersands pair up from the left: in &&&Tools the first two are a written ampersand and the
// third marks the T, giving 1. A mark with no character after it is not counted.
TEST(AccessMarkers, CountsMarksNotWrittenAmpersands) {
  EXPECT_EQ(intl::access_marker_count("&File"), 1U);
  EXPECT_EQ(intl::access_marker_count("Save && close"), 0U);
  EXPECT_EQ(intl::access_marker_count("&&&Tools"), 1U);
  EXPECT_EQ(intl::access_marker_count("\xE3\x83\x95\xE3\x82\xA1\xE3\x82\xA4\xE3\x83\xAB(&F)"), 1U);
  EXPECT_EQ(intl::access_marker_count("trailing &"), 0U);
}

// Numbers written between words of a language with digits of its own are found; those beside Latin
// words, inside names and addresses, and those the user types are left.
TEST(LatinQuantities, FindsNumbersBetweenTheLanguagesWords) {
  const std::string catalogue =
      "@id\tlanguage.name\tالعربية\n"
      "\tAbout 100 MB\tنحو 100 م.بايت\n"
      "\t1,000+ sites\tأكثر من 1000 موقع\n"
      "\tEvery 7 days (100%)\tكل 7 أيام (100%)\n"
      "\t12-hour (9:41 PM)\tنظام ١٢ ساعة (9:41 PM)\n"
      "\tManifest 2 extensions\tامتدادات Manifest 2\n"
      "\tNeeds 7-Zip, SHA-256\tيلزم 7-Zip وSHA-256\n"
      "\tOnly here (127.0.0.1)\tهنا فقط (127.0.0.1)\n"
      "\tLike 1x2;1x5-8 (0-9, a-f)\tمثل 1x2;1x5-8 (0-9، a-f)\n"
      "\tFiles img001.jpg and .7z.001\tالملفات img001.jpg و.7z.001\n"
      "key\tCtrl+0\tCtrl+0\n";
  EXPECT_EQ(intl::latin_quantities(catalogue),
            (std::vector<std::string>{"line 2: a quantity in Latin digits: 100", "line 3: a quantity in Latin digits: 1000",
                                      "line 4: a quantity in Latin digits: 7", "line 4: a quantity in Latin digits: (100%)"}));
}

}  // namespace
