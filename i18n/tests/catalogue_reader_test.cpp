/*
 * Pins down how catalogue text becomes rows: first the rules for one line, then the helpers that
 * unescape fields and collect placeholders, then whole files with their line numbers, duplicates
 * and own-name lookup. A row yields either its fields or a single message, and a file yields its
 * good rows next to the messages for the bad ones. The wording of the messages is compared
 * exactly, so changing a text in the reader means changing it here.
 */
#include "i18n/catalogue_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace {

using intl::check_row;

// One line, without its line ending, and the verdict expected for it. Most cases give forms as a
// bare number, which works because PluralForms converts from a form count.
struct RowCase {
  const char* name;
  std::string line;
  intl::PluralForms forms;
  std::string want;  // "" when accepted
};

TEST(CheckRow, MessagesInRuleOrder) {
  // A row reports just the first rule it breaks: columns are counted before anything is unescaped,
  // and invisible characters are looked for before bad escapes. Some literals are split, as in
  // "\xC2\xA0" "B", because a hex escape takes in all hex digits that follow and would swallow the
  // B. In the six-form cases the mask 0b000111 covers zero, one and two, so "b {f}" may leave out
  // {n} in the second place, while "d {f}" in the fourth may not.
  const RowCase cases[] = {
      {"ordinary row", "\tOpen\tÖffnen", 2, ""},
      {"spaces only: one field", "   ", 2, "1 columns; expected 3"},
      {"raw tab in a text", "\tA\tB\tC", 2, "4 columns; expected 3"},
      {"no-break space allowed", "\tA\xC2\xA0" "B\tC\xC2\xA0" "D", 2, ""},
      {"byte-order mark inside", "\tA\xEF\xBB\xBF\tB", 2, "invisible character in the row"},
      {"raw CR inside", "\tA\rB\tC", 2, "invisible character in the row"},
      {"C1 control", "\tA\xC2\x85\tB", 2, "invisible character in the row"},
      {"invisible wins over a bad escape", "\t\\q\x7f\tB", 2, "invisible character in the row"},
      {"unknown escape", "\tA\\q\tB", 2, "unknown escape \\q"},
      {"trailing backslash", "\tA\tB\\", 2, "trailing backslash"},
      {"escaped newline is not empty", "\t\\n\t\\n", 2, ""},
      {"empty translation", "menu\tA\t", 2, "empty source text or translation"},
      {"placeholders reordered", "\t{a} to {b}\t{b} von {a}", 2, ""},
      {"placeholder count differs", "\t{n} and {n}\t{n}", 2, "placeholders differ from the source text"},
      {"ellipsis lost", "\tSave\xE2\x80\xA6\tSpeichern...", 2, "trailing \xE2\x80\xA6 differs from the source text"},
      {"ellipsis added", "\tSave...\tSpeichern\xE2\x80\xA6", 2, "trailing \xE2\x80\xA6 differs from the source text"},
      {"@id skips placeholder rule", "@id\tlanguage.name\tDeutsch {x}", 2, ""},
      {"@msg keeps the rules", "@msg\tlanguage.name\tDeutsch {x}", 2, "placeholders differ from the source text"},
      {"capital reserved context", "@Plural\t{n} file|{n} files\t{n} Datei|{n} Dateien", 2,
       "unknown reserved context @Plural"},
      {"unknown reserved context", "@foo\tA\tB", 2, "unknown reserved context @foo"},
      {"plural good", "@plural\t{n} file|{n} files\t{n} Datei|{n} Dateien", 2, ""},
      {"plural one source form", "@plural\t{n} files\t{n} Datei|{n} Dateien", 2, "plural source text must be one|other"},
      {"plural three source forms", "@plural\ta|b|c\tx|y", 2, "plural source text must be one|other"},
      {"plural empty source form", "@plural\t|{n} files\tx|y", 2,
       "plural source forms must be nonempty with the same placeholders"},
      {"plural German with one form", "@plural\t{n} file|{n} files\t{n} Dateien", 2, "expected 2 nonempty plural forms"},
      {"plural German with three forms", "@plural\t{n} file|{n} files\ta {n}|b {n}|c {n}", 2,
       "expected 2 nonempty plural forms"},
      {"plural Japanese with two forms", "@plural\t{n} file|{n} files\t{n}|{n}", 1, "expected 1 nonempty plural forms"},
      {"plural Japanese with one form", "@plural\t{n} file|{n} files\t{n} \xE4\xBB\xB6", 1, ""},
      {"plural form lacks placeholder", "@plural\t{n} file|{n} files\t{n} Datei|Dateien", 2,
       "plural form placeholders differ from the source text"},
      // Arabic: zero|one|two|few|many|other, where "one" is 1 alone and "two" 2 alone, so those
      // forms may name their number in words; a form of many numbers never leaves it out.
      {"plural one and two in words", "@plural\t{n} file in {f}|{n} files in {f}\ta {n} {f}|b {f}|c {f}|d {n} {f}|e {n} {f}|f {n} {f}",
       intl::PluralForms(6, 0b000111), ""},
      {"plural many-number form in words", "@plural\t{n} file in {f}|{n} files in {f}\ta {n} {f}|b {f}|c {f}|d {f}|e {n} {f}|f {n} {f}",
       intl::PluralForms(6, 0b000111), "plural form placeholders differ from the source text"},
      {"plural single-number form drops another placeholder", "@plural\t{n} file in {f}|{n} files in {f}\ta {n} {f}|b|c {f}|d {n} {f}|e {n} {f}|f {n} {f}",
       intl::PluralForms(6, 0b000111), "plural form placeholders differ from the source text"},
      // The count under another name: the placeholder the English noun follows.
      {"plural count named count in words", "@plural\t{title}: {count} video|{title}: {count} videos\t{title}: {count} a|{title}: b|{title}: c|{title}: {count} d|{title}: {count} e|{title}: {count} f",
       intl::PluralForms(6, 0b000111), ""},
      {"plural single-number form drops what is not the count", "@plural\t{title}: {count} video|{title}: {count} videos\t{title}: {count} a|{count} b|{title}: c|{title}: {count} d|{title}: {count} e|{title}: {count} f",
       intl::PluralForms(6, 0b000111), "plural form placeholders differ from the source text"},
      {"plural ignores the ellipsis rule", "@plural\t{n} file\xE2\x80\xA6|{n} files\xE2\x80\xA6\t{n} a|{n} b", 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto row = check_row(c.line, c.forms);
    // An accepted row is turned into "", so one comparison covers both outcomes and a failing case
    // prints the message it got.
    EXPECT_EQ(row ? std::string() : row.error(), c.want);
  }
}

// Where there is an answer, it is the last placeholder before the two forms part: "{listed} of
// {total} video" parts at the plural s, so the count is total, although title and listed stand
// earlier. Two identical forms never part and give "".
TEST(CountPlaceholder, TheRowsCount) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"{n} file|{n} files", "n"},
      {"DHT, {n} node: {peers}|DHT, {n} nodes: {peers}", "n"},
      {"{title}: {count} video|{title}: {count} videos", "count"},
      {"{title}: {listed} of {total} video listed|{title}: {listed} of {total} videos listed", "total"},
      {"{title}: one video|{title}: {count} videos", ""},  // the forms differ before any placeholder
      {"{a} file|{a} file", ""},
  };
  for (const auto& [source, want] : cases) EXPECT_EQ(intl::count_placeholder(source), want) << source;
}

// Escapes have to be read in one pass from the left. The second field is two backslashes and an n,
// which becomes a backslash and an n; replacing the newline escape separately could turn its tail
// into a line break. The last case quotes the whole two-byte character after the backslash, which
// keeps the message valid UTF-8.
TEST(UnescapeField, Escapes) {
  EXPECT_EQ(intl::unescape_field("a\\tb").value(), "a\tb");
  EXPECT_EQ(intl::unescape_field("\\\\n").value(), "\\n");
  EXPECT_EQ(intl::unescape_field("x\\n").value(), "x\n");
  EXPECT_EQ(intl::unescape_field("\\\xC3\xA4").error(), "unknown escape \\\xC3\xA4");
}

// Sorting lets two texts be compared whatever their word order, and keeping both b entries makes a
// differing count show. Empty braces give an empty name, and a brace that is never closed gives
// nothing.
TEST(PlaceholdersOf, SortedMultiset) {
  const auto names = intl::placeholders_of("{b} {a} {} {b} {open");
  EXPECT_EQ(names, (std::vector<std::string_view>{"", "a", "b", "b"}));
}

TEST(ParseCatalogue, LineNumbersBomCrlfAndDuplicates) {
  const std::string lf =
      "# comment\n"
      "\n"
      "@id\tlanguage.name\tDeutsch\n"
      "\tOpen\t\xC3\x96" "ffnen\n"
      "menu\tOpen\tMen\xC3\xBC-\xC3\x96" "ffnen\n"
      " # not a comment\n"
      "\tOpen\tZweimal\n"
      "\t{n} files\tDateien";
  // The same text with a byte-order mark and CRLF endings must give identical rows and messages; a
  // mark or CR left in a row would be rejected as an invisible character.
  std::string crlf = "\xEF\xBB\xBF";
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  for (const std::string& text : {lf, crlf}) {
    const auto parsed = intl::parse_catalogue(text, 2);
    ASSERT_EQ(parsed.rows.size(), 3u);
    EXPECT_EQ(parsed.rows[1], (intl::CatalogueRow{"", "Open", "\xC3\x96" "ffnen"}));
    EXPECT_EQ(parsed.rows[2].context, "menu");
    EXPECT_EQ(parsed.messages, (std::vector<std::string>{
                                   "line 6: 1 columns; expected 3",
                                   "line 7: defined twice (same context and source text); the first is kept",
                                   "line 8: placeholders differ from the source text",
                               }));
  }
  const auto empty = intl::parse_catalogue("# only\n\n#comments\n", 2);
  EXPECT_TRUE(empty.rows.empty());
  EXPECT_TRUE(empty.messages.empty());
}

TEST(ParseCatalogue, PrefixedMessages) {
  std::vector<std::string> out;
  intl::prefix_messages({"line 120: placeholders differ from the source text"}, "de", "app", out);
  EXPECT_EQ(out, std::vector<std::string>{"de/app: line 120: placeholders differ from the source text"});
}

// The first argument is searched before the second. A row with a bad escape is passed over and
// does not block the later one, so the second case gives Zwei, and a misspelled id gives no name
// at all.
TEST(ReadOwnName, AppThenCommonSkippingBadRows) {
  EXPECT_EQ(intl::read_own_name("\xEF\xBB\xBF@id\tlanguage.name\tDeutsch\r\n", "", 2), "Deutsch");
  EXPECT_EQ(intl::read_own_name("@id\tlanguage.name\t\\q\n@id\tlanguage.name\tZwei\n", "", 2), "Zwei");
  EXPECT_EQ(intl::read_own_name("\tA\tB\n", "@id\tlanguage.name\tCommon\n", 2), "Common");
  EXPECT_EQ(intl::read_own_name("@id\tlanguage.nam\tX\n", "", 2), std::nullopt);
}

}  // namespace
