#include "i18n/placeholders.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <string>

extern char** environ;

namespace {

#define LRI "\xE2\x81\xA6"
#define FSI "\xE2\x81\xA8"
#define PDI "\xE2\x81\xA9"
#define RLE "\xE2\x80\xAB"
#define PDF "\xE2\x80\xAC"
#define HEBREW_FILE "\xD7\xA7\xD7\x95\xD7\x91\xD7\xA5"                 // a Hebrew word
#define HEBREW_DOWNLOADED "\xD7\x94\xD7\x95\xD7\xA8\xD7\x93"           // another
#define ARABIC_NAME "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85.txt"             // an Arabic file name
#define ARABIC_SAVED "\xD8\xAD\xD9\x81\xD8\xB8"                          // Arabic words
#define ARABIC_DONE "\xD8\xAA\xD9\x85"

struct FillCase {
  const char* name;
  const char* template_text;
  intl::PlaceholderValues values;
  std::string want;
};

TEST(FillPlaceholders, Cases) {
  const FillCase cases[] = {
      {"unknown name stays", "Open {file} now", {{"n", "3"}}, "Open {file} now"},
      {"unclosed brace stays", "Size {size", {{"size", "3"}}, "Size {size"},
      {"repeated name filled twice", "{n} of {n}", {{"n", "7"}}, "7 of 7"},
      {"first pair wins, case counts", "{N}{n}", {{"n", "a"}, {"n", "b"}, {"N", "c"}}, "ca"},
      {"doubled braces are no escape", "{{n}}", {{"n", "1"}}, "{{n}}"},
      {"latin value in English: bare", "Saved {file}", {{"file", "report.pdf"}}, "Saved report.pdf"},
      {"arabic value in English: first-strong isolate", "Saved {file}", {{"file", ARABIC_NAME}},
       "Saved " FSI ARABIC_NAME PDI},
      {"own isolate dropped when not needed", "Got {n} files", {{"n", LRI "42" PDI}}, "Got 42 files"},
      {"own isolate kept in a right-to-left sentence", HEBREW_FILE " {n}", {{"n", LRI "42" PDI}},
       HEBREW_FILE " " LRI "42" PDI},
      {"empty value adds no empty isolate", HEBREW_FILE " {a}.", {{"a", ""}}, HEBREW_FILE " ."},
      {"stray closers removed", "x {v}", {{"v", "a" PDI "b" PDF "c"}}, "x " FSI "abc" PDI},
      {"unclosed embedding closed", "x {v}", {{"v", RLE "a"}}, "x " FSI RLE "a" PDF PDI},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(intl::fill_placeholders(c.template_text, c.values), c.want);
  }
}

TEST(Isolate, WrapsAndBalances) {
  EXPECT_EQ(intl::isolate_ltr("C:/x"), LRI "C:/x" PDI);
  EXPECT_EQ(intl::isolate_first_strong(""), FSI PDI);
  EXPECT_EQ(intl::isolate_ltr(LRI "a" PDI), LRI LRI "a" PDI PDI);  // always wraps
  // An isolate closed inside an embedding closes the embedding first.
  EXPECT_EQ(intl::isolate_ltr(FSI RLE "a" PDI), LRI FSI RLE "a" PDF PDI PDI);
}

// Names isolated in a sentence with right-to-left letters, each time they stand in it and not
// again where the sentence isolated them; a sentence without such letters is left as it is.
TEST(Isolate, NamesInARightToLeftSentence) {
  EXPECT_EQ(intl::isolate_names("يستخرج 7-Zip و7-Zip", {"7-Zip"}), "يستخرج " LRI "7-Zip" PDI " و" LRI "7-Zip" PDI);
  EXPECT_EQ(intl::isolate_names("(" LRI ".7z.001" PDI ") حين", {".7z.001"}), "(" LRI ".7z.001" PDI ") حين");
  EXPECT_EQ(intl::isolate_names("extracted by 7-Zip", {"7-Zip"}), "extracted by 7-Zip");
  EXPECT_EQ(intl::isolate_names("حين", {"", "7-Zip"}), "حين");
}

TEST(Isolate, TakenOutForPlainReaders) {
  EXPECT_EQ(intl::without_isolates("10% " FSI "big.iso" PDI), "10% big.iso");
  EXPECT_EQ(intl::without_isolates(LRI "a" PDI "\xE2\x81\xA7\u05d0" PDI), "a\u05d0");
  EXPECT_EQ(intl::without_isolates("\u202bkept\u202c"), "\u202bkept\u202c") << "embeddings are no isolates";
  EXPECT_EQ(intl::without_isolates(""), "");
}

TEST(Isolate, WhollyIsolated) {
  EXPECT_FALSE(intl::is_wholly_isolated(LRI "a" PDI "b"));
  EXPECT_TRUE(intl::is_wholly_isolated(FSI LRI "a" PDI PDI));
  EXPECT_TRUE(intl::is_wholly_isolated(LRI PDI));
  EXPECT_FALSE(intl::is_wholly_isolated("a" LRI "a" PDI));
  EXPECT_FALSE(intl::is_wholly_isolated(LRI "a"));
  EXPECT_FALSE(intl::is_wholly_isolated(""));
}

// The visual order fribidi gives a line in a paragraph of automatic direction, controls removed.
std::string visual(const std::string& logical) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return "pipe failed";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  const char* argv[] = {"fribidi", "--nopad", "--nobreak", "--clean", nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "fribidi", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(in[1]);
    ::close(out[0]);
    return "fribidi missing";
  }
  const std::string line = logical + "\n";
  (void)!::write(in[1], line.data(), line.size());
  ::close(in[1]);
  std::string result;
  char buffer[4096];
  ssize_t n = 0;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!result.empty() && result.back() == '\n') result.pop_back();
  return result;
}

TEST(FillPlaceholders, ValuesKeepTheirOrderOnScreen) {
  // A left-to-right file name that starts with a number, inside a Hebrew or an Arabic sentence:
  // unisolated, the number jumps to the far side of the name; isolated, the name reads as written.
  const std::string value = "12 b.txt";
  const std::pair<std::string, std::string> sentences[] = {
      {HEBREW_FILE " ", " " HEBREW_DOWNLOADED},
      {ARABIC_SAVED " ", " " ARABIC_DONE},
  };
  for (const auto& [before, after] : sentences) {
    SCOPED_TRACE(before);
    ASSERT_EQ(visual(before + value + after).find(value), std::string::npos) << "the oracle no longer shows the fault";
    EXPECT_NE(visual(intl::fill_placeholders(before + "{file}" + after, {{"file", value}})).find(value),
              std::string::npos);
  }

  // A value made of isolated pieces (a translated problem and its English cause, as error texts
  // are) inside a sentence of the same language: it reads right to left from the sentence's
  // words, with the cause at the far left, whether it comes bare or isolated once more.
  const std::string error = intl::fill_placeholders(HEBREW_DOWNLOADED " ({cause})", {{"cause", "Failed to connect"}});
  const std::string problem_first = intl::fill_placeholders("{problem} ({cause})", {{"problem", HEBREW_DOWNLOADED},
                                                                                     {"cause", "Failed to connect"}});
  for (const std::string& value : {problem_first, intl::isolate_first_strong(problem_first), error}) {
    SCOPED_TRACE(value);
    const std::string shown = visual(intl::fill_placeholders(HEBREW_FILE ": {error}", {{"error", value}}));
    EXPECT_EQ(shown.find("(Failed to connect"), 0u) << shown;
  }

  // A number the caller isolated as left to right stays next to the right word in Hebrew.
  const std::string filled = intl::fill_placeholders(HEBREW_FILE " {n} -5", {{"n", intl::isolate_ltr("3 MB")}});
  EXPECT_NE(visual(filled).find("3 MB"), std::string::npos);
}

}  // namespace
