/*
 * Checks the rules that refuse unsafe file names, first for one path component and then for a
 * whole list of files. Each component is judged with the Windows rules on and off, since some
 * names are refused only there. The list tests cover which file is reported, how its path is
 * joined, and how duplicates and padding are treated. Reasons are compared as exact text, so a
 * changed wording fails here too.
 */
#include "torrent/name_safety.h"

#include <gtest/gtest.h>

namespace torrent {
namespace {

constexpr std::string_view kEmpty = "an empty, `.` or `..` name";
constexpr std::string_view kSeparator = "a separator or control character in a name";
constexpr std::string_view kReserved = "a character Windows doesn't allow in a name";
constexpr std::string_view kTrailing = "a name ending with a dot or a space";
constexpr std::string_view kDevice = "a Windows device name (CON, NUL, COM1\u2026)";
constexpr std::string_view kNotText = "a name that isn't valid UTF-8 text";
constexpr std::string_view kTooLong = "a name longer than 255 bytes";

// Repeats whole strings, so a multi-byte letter stays intact; the byte-limit cases rely on that.
std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

TEST(NameSafety, JudgesComponents) {
  struct Case {
    std::string component;
    std::optional<std::string_view> windows;
    std::optional<std::string_view> plain;
  };
  // Where several rules fit, the expected reason shows their order: "CON." is reported for its
  // trailing dot, not as a device. Device names match in any letter case, with an extension or
  // with spaces before it, and the superscripts one and three count as port digits while four
  // doesn't. A leading space makes " con" an ordinary name.
  const std::vector<Case> cases = {
      {"", kEmpty, kEmpty},
      {".", kEmpty, kEmpty},
      {"..", kEmpty, kEmpty},
      {"...", kTrailing, std::nullopt},
      {"a\\b", kSeparator, kSeparator},
      {"a/b", kSeparator, kSeparator},
      {"a\tb", kSeparator, kSeparator},
      {"a\x7f", kSeparator, kSeparator},
      {"a\u0085b", kSeparator, kSeparator},
      {"what?", kReserved, std::nullopt},
      {"a:b", kReserved, std::nullopt},
      {"what\uFF1F", std::nullopt, std::nullopt},
      {"name ", kTrailing, std::nullopt},
      {"name.", kTrailing, std::nullopt},
      {"name\u00A0", std::nullopt, std::nullopt},
      {"con", kDevice, std::nullopt},
      {"Con.txt", kDevice, std::nullopt},
      {"CON .txt", kDevice, std::nullopt},
      {"aux.tar.gz", kDevice, std::nullopt},
      {"conin$", kDevice, std::nullopt},
      {"CONOUT$.log", kDevice, std::nullopt},
      {"COM0", kDevice, std::nullopt},
      {"lpt9", kDevice, std::nullopt},
      {"COM\u00B9", kDevice, std::nullopt},
      {"COM\u00B3", kDevice, std::nullopt},
      {" con", std::nullopt, std::nullopt},
      {"CONIN", std::nullopt, std::nullopt},
      {"COM10", std::nullopt, std::nullopt},
      {"COM\u2074", std::nullopt, std::nullopt},
      {"c\u00F3n", std::nullopt, std::nullopt},
      {"CON.", kTrailing, std::nullopt},
      {"ordinary name.txt", std::nullopt, std::nullopt},
      {"latin1 caf\xE9.txt", kNotText, kNotText},
      {"cut \xE2\x82", kNotText, kNotText},
      {"overlong \xC0\xAF", kNotText, kNotText},
      {std::string(255, 'a'), std::nullopt, std::nullopt},
      {std::string(256, 'a'), kTooLong, kTooLong},
      // The limit counts bytes, not characters: 128 two-byte letters are 256 bytes.
      {repeated("\u00E9", 127), std::nullopt, std::nullopt},
      {repeated("\u00E9", 128), kTooLong, kTooLong},
  };
  for (const auto& c : cases) {
    // The flag turns on the Windows rules; separators, control characters, bad UTF-8, empty or dot
    // names and the length limit hold either way.
    EXPECT_EQ(unsafe_name_reason(c.component, true), c.windows) << c.component;
    EXPECT_EQ(unsafe_name_reason(c.component, false), c.plain) << c.component;
  }
}

TEST(NameSafety, FindsTheFirstProblemOfTheList) {
  using Problem = std::optional<std::pair<std::string, std::string_view>>;
  // The folder differs in case as well as the file, and the later of the two is the one reported,
  // with its parts joined by "/".
  const std::vector<NamedFile> case_twins = {{{"Dir", "A.txt"}}, {{"dir", "a.txt"}}};
  EXPECT_EQ(find_unsafe_file(case_twins, true, true),
            (Problem{{"dir/a.txt", "two files whose names differ only by letter case"}}));
  // With the last argument false, names differing only by case are separate files.
  EXPECT_EQ(find_unsafe_file(case_twins, true, false), std::nullopt);

  const std::vector<NamedFile> twins = {{{"a"}}, {{"a"}}};
  EXPECT_EQ(find_unsafe_file(twins, true, false), (Problem{{"a", "two files with the same name"}}));
  // Identical names also get the letter-case wording when case is ignored.
  EXPECT_EQ(find_unsafe_file(twins, true, true), (Problem{{"a", "two files whose names differ only by letter case"}}));

  // The list is judged in order: CON.txt comes second and is reported before the repeated "a" in
  // third place.
  const std::vector<NamedFile> second_unsafe = {{{"a"}}, {{"docs", "CON.txt"}}, {{"a"}}};
  EXPECT_EQ(find_unsafe_file(second_unsafe, true, true), (Problem{{"docs/CON.txt", kDevice}}));

  const std::vector<NamedFile> no_name = {{{}}};
  EXPECT_EQ(find_unsafe_file(no_name, true, true), (Problem{{"", "a file without a name"}}));

  // Full Unicode lower case, not ASCII only.
  const std::vector<NamedFile> greek = {{{"\u03A3"}}, {{"\u03C3"}}};
  // Capital and small sigma are the same letter, so these two names clash.
  EXPECT_TRUE(find_unsafe_file(greek, true, true).has_value());

  // Entries marked true are padding and are passed over, even when they repeat or bear a device
  // name; only "x" is judged.
  const std::vector<NamedFile> padding = {{{".pad", "0"}, true}, {{".pad", "0"}, true}, {{"CON"}, true}, {{"x"}}};
  EXPECT_EQ(find_unsafe_file(padding, true, true), std::nullopt);
}

}  // namespace
}  // namespace torrent
