// The real program in English and each shipped language on a private X server: the main window with
// the categories tree's counts and the dialog families it opens (Add URL, the duplicate-address
// question, every Options page, the Scheduler, Find, Keyboard shortcuts, the video helpers' offer,
// About, the Speed Limiter's settings, the social media downloader, Torrent settings, the batch
// download, Tell a friend, the language chooser, the video window, the feeds window, the question
// before deleting a download, its Properties, its progress window, Download complete, and in a
// start of its own the power-off countdown after a queue) show every text whole and, translated, no
// English text that the language's catalogue translates (a text the program forgot to look up).
// A text is cut when a control shows less than its whole caption (the shown text ends in "…"
// where the caption does not), it overflows when its rectangle leaves its window, and the
// program's text-fit audit names every painted text that leaves its clip, overlaps another, lies
// over an icon or, in a right-to-left language, whose drawn glyphs stand out of a right-to-left
// line's order (its words from the right, Latin runs, addresses and file names left to right
// inside it); a count ("(200)") is painted whole inside its row, and in a language whose digits are
// not Latin no window shows a Latin digit outside an address, a path or a name in Latin letters,
// edit and number boxes included; a box's decimal number has the language's mark ("2,00" in German).
// Screenshots in German, Russian, Arabic and Japanese go to the artefacts.
#include <gtest/gtest.h>
#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/fpositer.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "i18n/number_format.h"
#include "testing/child_process.h"
#include "testing/hand.h"
#include "testing/list_file.h"
#include "testing/nginx.h"
#include "testing/pattern.h"
#include "testing/program_test.h"
#include "testing/shipped_languages.h"
#include "testing/window_test.h"

namespace {

using namespace fixture::program_names;

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

using fixture::wait_until;

// English, then each shipped language.
std::vector<std::string> languages() {
  std::vector<std::string> tags = fixture::shipped_catalogue_tags(ZD_SOURCE_DIR);
  tags.insert(tags.begin(), "en");
  return tags;
}

// The download list's column headers ("column-3"): the user sizes those columns, and a header
// wider than its column is cut as the columns are.
bool list_header(const UiNode& n) { return n.author_id.starts_with("column-"); }

// The texts of a list or tree that scrolls: the headers, the cells and rows the view shows only
// in part, whose painted texts the view clips.
bool scrolled_content(const UiNode& n) {
  return list_header(n) || n.role == NodeRole::cell || n.role == NodeRole::tree_row || n.role == NodeRole::list_option;
}

// A text without its direction marks.
std::string without_isolates(std::string text) {
  for (std::string_view mark : {"\u2066", "\u2067", "\u2068", "\u2069"}) {
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.erase(at, mark.size());
  }
  return text;
}

// A text without the parts isolated left to right (addresses, paths, file names inside a line) or
// isolated in their own direction and starting in Latin letters (a server's own message).
std::string without_left_to_right_runs(std::string text) {
  const std::string_view close = "\u2069";
  for (const std::string_view open : {"\u2066", "\u2068"}) {
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
      const std::size_t end = text.find(close, at);
      const std::size_t inside = at + open.size();
      const bool latin = inside < text.size() && std::isalpha(static_cast<unsigned char>(text[inside]));
      if (open == "\u2068" && !latin) {
        at = inside;
        continue;
      }
      text.erase(at, end == std::string::npos ? std::string::npos : end + close.size() - at);
    }
  }
  return text;
}

// Whether the language writes its numbers in digits other than Latin ones.
bool writes_other_digits(const std::string& tag) {
  const std::string number =
      intl::format_fixed(intl::number_format_for_locale({tag}), intl::DecimalValue::from_integer(1234567890));
  return std::ranges::none_of(number, [](char c) { return c >= '0' && c <= '9'; });
}

// The mark the language writes between a number's whole part and its fraction ("," in German,
// "٫" in Arabic), and its ten digits.
struct DecimalStyle {
  std::string mark;
  std::vector<std::string> digits;
};
DecimalStyle decimal_style(const std::string& tag) {
  if (tag == "en") return {".", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}};
  const intl::NumberFormat format = intl::number_format_for_locale({tag});
  DecimalStyle style{intl::format_parts(format, {.digits = "15", .scale = 1}).decimal_text.value_or("."), {}};
  for (std::uint64_t d = 0; d < 10; ++d) style.digits.push_back(intl::format_fixed(format, intl::DecimalValue::from_integer(d)));
  return style;
}

// The mark of a text that is a decimal number alone (digits, one mark, digits: a number box's
// "2.00"), in Latin digits or the language's; none for any other text.
std::optional<std::string> decimal_mark(std::string_view text, const DecimalStyle& style) {
  std::size_t at = 0, before = 0, after = 0;
  std::optional<std::string> mark;
  while (at < text.size()) {
    std::size_t digit = 0;
    if (text[at] >= '0' && text[at] <= '9') digit = 1;
    for (const std::string& d : style.digits)
      if (digit == 0 && text.substr(at).starts_with(d)) digit = d.size();
    if (digit > 0) {
      (mark ? after : before) += 1;
      at += digit;
      continue;
    }
    if (mark || before == 0) return std::nullopt;
    std::size_t length = 1;  // one character, however many bytes it takes
    while (at + length < text.size() && (static_cast<unsigned char>(text[at + length]) & 0xC0) == 0x80) ++length;
    mark = std::string(text.substr(at, length));
    if (*mark != "." && *mark != "," && *mark != "\u066B") return std::nullopt;
    at += length;
  }
  if (!mark || after == 0) return std::nullopt;
  return mark;
}

// Whether `text` has a Latin digit outside a Latin run: a digit whose nearest letter on either side
// (past digits, spaces and ASCII punctuation) is a Latin one belongs to a name ("7-Zip", "Manifest
// 2", ".part1.rar").
bool latin_digit_outside_latin_runs(std::string_view text) {
  const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
  const auto passes_over = [&](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x80 && !std::isalpha(u);  // digits, spaces and punctuation
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!is_digit(text[i])) continue;
    std::size_t left = i, right = i;
    while (left > 0 && passes_over(text[left - 1])) --left;
    while (right < text.size() && passes_over(text[right])) ++right;
    const bool latin_left = left > 0 && std::isalpha(static_cast<unsigned char>(text[left - 1]));
    const bool latin_right = right < text.size() && std::isalpha(static_cast<unsigned char>(text[right]));
    if (!latin_left && !latin_right) return true;
    i = right;
  }
  return false;
}

// Whether `text` shows a placeholder of a translation that was never filled in ("{hours}").
bool unfilled_placeholder(std::string_view text) {
  for (std::size_t open = text.find('{'); open != std::string_view::npos; open = text.find('{', open + 1)) {
    std::size_t end = open + 1;
    while (end < text.size() && (std::islower(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    if (end > open + 1 && end < text.size() && text[end] == '}') return true;
  }
  return false;
}

// Whether a painted text is a count: "(200)" in any digits.
bool count_text(std::string_view text) {
  return text.size() > 2 && text.starts_with('(') && text.ends_with(')') && text.find(' ') == std::string_view::npos;
}

// Whether `shown` is the start of `whole` cut with "…" or "...", maybe with more after the mark
// (a tree row's count after its cut name).
bool cut_from(std::string_view shown, std::string_view whole) {
  for (std::string_view mark : {kEllipsis, std::string_view("...")}) {
    const std::size_t at = shown.find(mark);
    if (at == std::string_view::npos || whole.find(mark) != std::string_view::npos) continue;
    const std::string_view kept = shown.substr(0, at);
    if (!kept.empty() && whole.starts_with(kept)) return true;
  }
  return false;
}

// A text as compared with a date: no spaces and no direction marks, its digits Latin ones (the
// digits of a language are checked apart).
icu::UnicodeString date_letters(const icu::UnicodeString& text) {
  icu::UnicodeString out;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    const UChar32 c = text.char32At(i);
    if (u_isUWhiteSpace(c) || u_charType(c) == U_FORMAT_CHAR) continue;
    const int32_t digit = u_charDigitValue(c);
    out.append(digit >= 0 && u_isdigit(c) ? static_cast<UChar32>('0' + digit) : c);
  }
  return out;
}

// How a language writes dates, as ICU has it: the names of the months in each of their forms (in a
// date and standing alone, wide and abbreviated), and the forms of its dates (full, long, medium,
// and its day-and-month patterns).
class DateForms {
 public:
  explicit DateForms(const std::string& tag) : DateForms(forLanguageTag(tag)) {}
  explicit DateForms(const icu::Locale& locale) : locale_(locale) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::DateFormatSymbols symbols(locale_, status);
    using S = icu::DateFormatSymbols;
    for (const auto context : {S::FORMAT, S::STANDALONE}) {
      for (const auto width : {S::WIDE, S::ABBREVIATED}) {
        int32_t count = 0;
        const icu::UnicodeString* names = symbols.getMonths(count, context, width);
        for (int32_t m = 0; m < std::min<int32_t>(count, 12); ++m) {
          icu::UnicodeString name = date_letters(names[m]);
          months_[static_cast<std::size_t>(m)].push_back(name.foldCase());
        }
      }
    }
    for (const auto style : {icu::DateFormat::kFull, icu::DateFormat::kLong, icu::DateFormat::kMedium}) {
      if (auto* made = dynamic_cast<icu::SimpleDateFormat*>(icu::DateFormat::createDateInstance(style, locale_)))
        formats_.emplace_back(made);
    }
    const std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale_, status));
    for (const char* skeleton : {"MMMMd", "MMMd", "MMMMEEEEd", "yMMMMd", "yMMMd", "yMMMMEEEEd"}) {
      if (!generator) break;
      UErrorCode made = U_ZERO_ERROR;
      const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), made);
      if (U_SUCCESS(made)) formats_.push_back(std::make_unique<icu::SimpleDateFormat>(pattern, locale_, made));
    }
    for (auto& format : formats_) format->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
  }
  const std::vector<icu::UnicodeString>& month_names(std::size_t m) const { return months_[m]; }

  // Whether `text` (in date_letters) has the day and its month as the language writes them in any
  // of its countries ("31 December" and "December 31" in English).
  bool writes_day_and_month(const icu::UnicodeString& text, unsigned day, std::size_t month) {
    const auto holds = [&](const DateForms& forms) {
      return std::ranges::any_of(forms.day_and_month(day, month),
                                 [&](const icu::UnicodeString& w) { return text.indexOf(w) >= 0; });
    };
    if (holds(*this)) return true;
    if (!variants_) {
      variants_.emplace();
      int32_t count = 0;
      const icu::Locale* all = icu::Locale::getAvailableLocales(count);
      for (int32_t i = 0; i < count; ++i) {
        const icu::Locale& other = all[i];
        if (std::string_view(other.getLanguage()) != locale_.getLanguage() || std::string_view(other.getVariant()) != "") continue;
        // The same script: Chinese written in its simplified or its traditional characters.
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale mine(locale_), theirs(other);
        mine.addLikelySubtags(status);
        theirs.addLikelySubtags(status);
        if (std::string_view(mine.getScript()) != theirs.getScript() || other == locale_) continue;
        variants_->push_back(std::make_unique<DateForms>(other));
      }
    }
    return std::ranges::any_of(*variants_, [&](const auto& forms) { return holds(*forms); });
  }

  // The day and its month as each of the language's forms writes them ("31 декабря", "December 31",
  // "12月31"), in date_letters.
  std::vector<icu::UnicodeString> day_and_month(unsigned day, std::size_t month) const {
    std::vector<icu::UnicodeString> out;
    UErrorCode status = U_ZERO_ERROR;
    icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone("Etc/UTC"), status);
    calendar.clear();
    calendar.set(2026, static_cast<int32_t>(month), static_cast<int32_t>(day), 12, 0, 0);
    const UDate when = calendar.getTime(status);
    for (const auto& format : formats_) {
      icu::UnicodeString text;
      icu::FieldPositionIterator fields;
      UErrorCode formatted = U_ZERO_ERROR;
      format->format(when, text, &fields, formatted);
      icu::FieldPosition field;
      int32_t begin = text.length(), end = 0;
      bool month_named = false, day_named = false;
      while (fields.next(field)) {
        const int32_t f = field.getField();
        const bool is_month = f == UDAT_MONTH_FIELD || f == UDAT_STANDALONE_MONTH_FIELD;
        if (!is_month && f != UDAT_DATE_FIELD) continue;
        (is_month ? month_named : day_named) = true;
        begin = std::min(begin, field.getBeginIndex());
        end = std::max(end, field.getEndIndex());
      }
      if (month_named && day_named) out.push_back(date_letters(icu::UnicodeString(text, begin, end - begin)));
    }
    return out;
  }

 private:
  icu::Locale locale_;
  std::array<std::vector<icu::UnicodeString>, 12> months_;
  std::vector<std::unique_ptr<icu::SimpleDateFormat>> formats_;
  std::optional<std::vector<std::unique_ptr<DateForms>>> variants_;  // its other countries, made when asked

  static icu::Locale forLanguageTag(const std::string& tag) {
    UErrorCode status = U_ZERO_ERROR;
    return icu::Locale::forLanguageTag(tag, status);
  }
};

// The number standing next to text[from, to) past spaces and punctuation, in any digits; none when
// a letter comes first.
std::optional<unsigned> number_beside(const icu::UnicodeString& text, int32_t from, int32_t to) {
  const auto read = [&](int32_t at, int32_t step) -> std::optional<unsigned> {
    int32_t gap = 0;
    while (at >= 0 && at < text.length() && !u_isdigit(text.char32At(at)) && !u_isalpha(text.char32At(at)) && gap < 3) {
      at = text.moveIndex32(at, step);
      ++gap;
    }
    if (at < 0 || at >= text.length() || !u_isdigit(text.char32At(at))) return std::nullopt;
    int32_t start = at, end = at;
    while (end < text.length() && u_isdigit(text.char32At(end))) end = text.moveIndex32(end, 1);
    while (start > 0 && u_isdigit(text.char32At(text.moveIndex32(start, -1)))) start = text.moveIndex32(start, -1);
    unsigned value = 0;
    for (int32_t i = start; i < end; i = text.moveIndex32(i, 1)) value = value * 10 + static_cast<unsigned>(u_charDigitValue(text.char32At(i)));
    return end - start <= 2 ? std::optional(value) : std::nullopt;
  };
  if (auto after = read(to, 1); after && *after >= 1 && *after <= 31) return after;
  if (from > 0) {
    if (auto before = read(text.moveIndex32(from, -1), -1); before && *before >= 1 && *before <= 31) return before;
  }
  return std::nullopt;
}

// Whether text[from, to) stands apart from what is beside it: no letter touches a name's letter,
// no digit its digit ("2月" inside "12月" is no name).
bool apart(const icu::UnicodeString& text, int32_t from, int32_t to) {
  const auto kind = [](UChar32 c) { return u_isdigit(c) ? 1 : u_isalpha(c) ? 2 : 0; };
  if (from > 0 && kind(text.char32At(text.moveIndex32(from, -1))) == kind(text.char32At(from)) &&
      kind(text.char32At(from)) != 0)
    return false;
  if (to < text.length() && kind(text.char32At(to)) == kind(text.char32At(text.moveIndex32(to, -1))) &&
      kind(text.char32At(to)) != 0)
    return false;
  return true;
}

// What is wrong with the dates in a text: a day named with its month in a form the language does
// not write ("31 Декабрь" for "31 декабря", "31 Dezember" for "31. Dezember"), or with a month
// named in English in another language ("Dec 18" in a Russian window).
std::optional<std::string> date_fault(std::string_view shown, DateForms& language, const DateForms* english) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(shown.data(), static_cast<int32_t>(shown.size())));
  icu::UnicodeString folded(text);
  folded.foldCase();
  const icu::UnicodeString compared = date_letters(text);
  for (const DateForms* forms : {static_cast<const DateForms*>(&language), english}) {
    if (forms == nullptr) continue;
    for (std::size_t m = 0; m < 12; ++m) {
      for (const icu::UnicodeString& name : forms->month_names(m)) {
        if (name.isEmpty()) continue;
        for (int32_t at = folded.indexOf(name); at >= 0; at = folded.indexOf(name, at + 1)) {
          // Found in the folded text, whose lengths are the text's for the scripts the languages use.
          const int32_t end = at + name.length();
          if (!apart(folded, at, end)) continue;
          const std::optional<unsigned> day = number_beside(folded, at, end);
          if (!day) continue;
          std::string written;
          if (forms == english) {
            const auto& own = language.month_names(m);
            if (std::ranges::find(own, name) == own.end())
              return fmt::format("a month named in English in \"{}\"", shown);
            continue;
          }
          if (language.writes_day_and_month(compared, *day, m)) continue;
          const std::vector<icu::UnicodeString> wanted = language.day_and_month(*day, m);
          if (wanted.empty()) continue;
          return fmt::format("\"{}\", where the language writes {}", shown, wanted.front().toUTF8String(written));
        }
      }
    }
  }
  return std::nullopt;
}

// What is wrong with the texts of one window as its nodes tell: "cut: <caption> shown as <text>",
// "outside the window: <caption>".
std::vector<std::string> layout_faults(const UiWindow& w, const std::vector<UiNode>& nodes) {
  std::vector<std::string> faults;
  for (const UiNode& n : nodes) {
    if (n.text.empty() || n.name.empty() || list_header(n)) continue;
    // A path is the user's and is cut to its field by design.
    if (!n.name.starts_with('/') && cut_from(without_isolates(n.text), without_isolates(n.name)))
      faults.push_back(fmt::format("cut: \"{}\" shown as \"{}\"", n.name, n.text));
    const auto& r = n.rect;
    // The rows of a scrolled list lie past its view until it is scrolled to them.
    if (r.width <= 0 || r.height <= 0 || scrolled_content(n)) continue;
    if (r.x < -1 || r.y < -1 || r.x + r.width > static_cast<float>(w.width) + 1 ||
        r.y + r.height > static_cast<float>(w.height) + 1) {
      faults.push_back(fmt::format("outside the window: \"{}\" at {},{} {}x{} in {}x{}", n.name, r.x, r.y, r.width,
                                   r.height, w.width, w.height));
    }
  }
  return faults;
}

// A text as shown: its access-key markers gone ("&File" shows "File", "&&" an ampersand).
std::string shown_form(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// The English texts that the catalogue of `tag` translates to something else, as shown. Texts with
// placeholders are left aside (a node shows them filled), and so is an English text that is also
// the translation of another text (it may stand there rightly).
std::vector<std::string> translated_away(const std::string& tag) {
  std::vector<std::string> english, kept;
  const std::string text = fixture::read_text_file(fs::path(ZD_SOURCE_DIR) / "i18n/catalogues" / (tag + ".tsv"));
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = std::string_view(text).substr(start, end - start);
    start = end + 1;
    const std::size_t first = line.find('\t'), second = line.find('\t', first + 1);
    if (line.starts_with('@') || line.starts_with('#') || second == std::string_view::npos) continue;
    const std::string source = shown_form(line.substr(first + 1, second - first - 1));
    const std::string translation = shown_form(line.substr(second + 1));
    kept.push_back(translation);
    if (translation != source && source.find('{') == std::string::npos) english.push_back(source);
  }
  std::erase_if(english, [&](const std::string& e) { return std::ranges::find(kept, e) != kept.end(); });
  return english;
}

class TranslatedLayouts : public fixture::ProgramTest, public testing::WithParamInterface<std::string> {
 protected:
  TranslatedLayouts() : ProgramTest("translated-layouts", ZD_PROGRAM) {}
  std::string audit() { return fixture::read_text_file(dir_ / "fit-audit.txt"); }

  // The program in `tag`, its language chosen already, over one stopped download (for the windows
  // about a download).
  void start(const std::string& tag, const Json& more = Json::object()) {
    Json items = Json::array({fixture::stored_download({.id = 1,
                                                        .url = "http://127.0.0.1:9/one.bin",
                                                        .dest = home_ / "Downloads" / "one.bin",
                                                        .size = 1000})});
    // Enough more for three-digit counts in the tree; finished ones of tens of megabytes.
    for (std::uint64_t id = 2; id <= 200; ++id) {
      // Named in letters: a file name is the user's, written in whatever digits it has.
      const std::string name = fmt::format("part-{}{}.bin", static_cast<char>('a' + id / 26), static_cast<char>('a' + id % 26));
      const std::int64_t size = 60'000'000 + static_cast<std::int64_t>(id) * 1'000'003;
      items.push_back(fixture::stored_download({.id = id,
                                                .url = "http://127.0.0.1:9/" + name,
                                                .dest = home_ / "Downloads" / name,
                                                .size = size,
                                                .downloaded = id % 2 == 0 ? size : 0,
                                                .status = id % 2 == 0 ? "Complete" : "Stopped"}));
    }
    // The first download tried once (its Properties show when), and a torrent (for its menu).
    items[0]["last_try"] = "Dec 30 09:15:00 2026";
    Json album = fixture::stored_download({.id = 202,
                                           .url = "magnet:?xt=urn:btih:" + std::string(40, 'a'),
                                           .dest = home_ / "Downloads" / "Album",
                                           .size = 0});
    album["torrent"] = {{"hash", std::string(40, 'a')}, {"folder", (home_ / "Downloads" / "Album").string()}};
    items.insert(items.begin() + 1, album);
    // A file name in Arabic letters, which the list reads left to right with its extension at its end.
    items.insert(items.begin() + 1, fixture::stored_download({.id = 201,
                                              .url = "http://127.0.0.1:9/report.zip",
                                              .dest = home_ / "Downloads" / "تقرير سنوي.zip",
                                              .size = 5000}));
    // The update check only when asked for: its window would come up at the start.
    write_list({{"language", tag}, {"update_check", false}}, items, more);
    const auto error = program_.start({ZD_PROGRAM, dir_, home_, environment()});
    ASSERT_FALSE(error) << *error;
  }
  std::vector<std::string> environment() const {
    return {"LANGUAGE=" + GetParam(), "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (dir_ / "no-bus").string(),
            "VORQ_UPDATE_FEED=" + feed_, "VORQ_FIT_AUDIT=" + (dir_ / "fit-audit.txt").string(),
            // No system bus: a power-off counted down turns nothing off.
            "DBUS_SYSTEM_BUS_ADDRESS=unix:path=" + (dir_ / "no-system-bus").string()};
  }

  std::optional<UiWindow> main_window() {
    std::optional<UiWindow> main;
    wait_until([&] {
      for (const UiWindow& w : driver().windows())
        if (w.kind == window::WindowKind::main && w.frames > 2 && w.width > 0) main = w;
      return main.has_value();
    });
    return main;
  }
  // A window opened after the ones of `old`, once it has drawn a few frames.
  std::optional<UiWindow> new_window(const std::vector<std::uint64_t>& old) {
    std::optional<UiWindow> found;
    wait_until([&] {
      for (const UiWindow& w : driver().windows())
        if (w.frames > 3 && w.width > 0 && std::ranges::find(old, w.key) == old.end()) found = w;
      return found.has_value();
    });
    return found;
  }
  // A window opened after the ones of `old`, menus aside.
  std::optional<UiWindow> new_dialog(const std::vector<std::uint64_t>& old) {
    std::optional<UiWindow> found;
    wait_until([&] {
      for (const UiWindow& w : driver().windows())
        if (w.kind != window::WindowKind::popup && w.frames > 3 && w.width > 0 && std::ranges::find(old, w.key) == old.end())
          found = w;
      return found.has_value();
    });
    return found;
  }
  // Presses the rows `path` of the menu open now (their English texts, which the menus translate in
  // their own context): each but the last opens its submenu.
  void choose(const std::vector<std::string>& path) {
    for (std::size_t depth = 0; depth < path.size(); ++depth) {
      // The row in whichever menu level has it (one may open on its own under the pointer).
      const std::string name = shown_form(fixture::shipped_translation(GetParam(), path[depth], "menu"));
      const auto found = fixture::node_in_any_window(driver(), NodeRole::menu_item, name);
      if (!found) {
        std::string all;
        for (const UiWindow& w : driver().windows()) all += w.title + ": " + names(w) + "\n";
        FAIL() << "no menu row " << name << "\n" << all;
      }
      const bool last = depth + 1 == path.size();
      ASSERT_TRUE(last ? driver().press(found->first, found->second)
                       : driver().act(found->first, found->second, widgets::NodeAction::expand));
    }
  }
  // Checks the window a menu's row opens: the menu opened by `open` (a right click, a menu of the
  // menu bar asked for), then the rows of `path`. The window is closed with Escape.
  void check_from_menu(const std::function<void()>& open, const std::vector<std::string>& path, const std::string& what) {
    const auto old = keys();
    open();
    if (HasFatalFailure()) return;
    choose(path);
    if (HasFatalFailure()) return;
    const auto shown = new_dialog(old);
    ASSERT_TRUE(shown) << what << " did not open\n" << log();
    check(*shown, what);
    close(*shown, what);
  }
  void close(const UiWindow& w, const std::string& what) {
    ASSERT_TRUE(driver().send_key(w, "Escape"));
    EXPECT_TRUE(wait_until([&] { return std::ranges::none_of(driver().windows(), [&](const UiWindow& x) {
      return x.key == w.key;
    }); })) << what << " did not close";
  }
  // The row menu of the download `id`, as a right click opens it.
  void row_menu(const UiWindow& main, std::uint64_t id) {
    const auto row = node_by_author(main, fmt::format("download-{}", id));
    ASSERT_TRUE(row) << "no row of download " << id;
    ASSERT_TRUE(driver().act(main, *row, widgets::NodeAction::context_menu));
  }

  // The window as of a frame drawn after everything asked of it so far (its nodes then belong to
  // what it shows now). An idle window draws no frame: a Shift key, which changes nothing, makes it
  // draw three frames (as any event does), and those are the ones waited for. The press and the
  // release may be taken in one pass of the loop, which then draws no more than those three (the
  // release waits for frames drawn with the key down for two seconds at most, and a loaded machine
  // can take longer).
  UiWindow settled(const UiWindow& w) {
    UiWindow now = w;
    std::uint64_t seen = w.frames;
    for (const UiWindow& x : driver().windows())
      if (x.key == w.key) seen = x.frames;
    EXPECT_TRUE(driver().send_key(w, "Left Shift"));
    EXPECT_TRUE(wait_until([&] {
      for (const UiWindow& x : driver().windows())
        if (x.key == w.key && x.frames >= seen + 3) now = x;
      return now.frames >= seen + 3;
    })) << w.title << " drew no frame after a key";
    return now;
  }
  std::vector<std::uint64_t> keys() {
    std::vector<std::uint64_t> out;
    for (const UiWindow& w : driver().windows()) out.push_back(w.key);
    return out;
  }
  std::optional<UiNode> node_by_author(const UiWindow& w, std::string_view author) {
    std::optional<UiNode> found;
    wait_until([&] {
      for (const UiNode& n : driver().nodes(w))
        if (n.author_id == author) found = n;
      return found.has_value();
    });
    return found;
  }

  // Records the faults of the window as it is now, and its screenshot in the kept languages.
  void check(const UiWindow& w, const std::string& what) {
    const UiWindow now = settled(w);
    const std::vector<UiNode> nodes = driver().nodes(now);
    for (const UiNode& n : nodes)
      if (scrolled_content(n)) scrolled_.push_back(n.name + "\n" + n.text);
    std::vector<std::string> faults = layout_faults(now, nodes);
    for (const UiNode& n : nodes) {
      for (const std::string& shown : {n.name, n.text}) {
        if (!shown.empty() && std::ranges::find(english_, shown) != english_.end())
          faults.push_back(fmt::format("English: \"{}\"", shown));
        if (unfilled_placeholder(shown)) faults.push_back(fmt::format("A placeholder left in: \"{}\"", shown));
        // A path holds no date, and a folder's made-up name ("6sEP3V") may read as one.
        if (const auto wrong = shown.starts_with('/') ? std::nullopt : date_fault(shown, *dates_, english_dates_.get()))
          faults.push_back("Date: " + *wrong);
      }
      // One digit system in a window: the language's, in edit and number boxes too, but in
      // addresses, paths and names written in Latin letters.
      const std::string shown = without_left_to_right_runs(n.text.empty() ? n.name : n.text);
      if (other_digits_ && !shown.starts_with('/') && shown.find("://") == std::string::npos &&
          latin_digit_outside_latin_runs(shown)) {
        faults.push_back(fmt::format("Latin digits: \"{}\"", shown));
      }
      // A box's decimal number ("2.00") written with the language's mark ("2,00").
      if (n.role == NodeRole::edit || n.role == NodeRole::spin_box) {
        const std::optional<std::string> mark = decimal_mark(without_isolates(n.text), decimal_);
        if (mark && *mark != decimal_.mark) faults.push_back(fmt::format("Decimal mark: \"{}\" in {}", n.text, n.name));
      }
    }
    for (const std::string& fault : faults) {
      // Each once: the tabs of a dialog are on each of its pages.
      if (std::ranges::find(reported_, fault) != reported_.end()) continue;
      reported_.push_back(fault);
      ADD_FAILURE() << GetParam() << ", " << what << ": " << fault;
    }
    if (GetParam() == "de" || GetParam() == "ru" || GetParam() == "ar" || GetParam() == "ja") {
      fs::create_directories(ZD_WINDOWS_ARTEFACTS "/languages");
      EXPECT_TRUE(driver().screenshot(now, fmt::format(ZD_WINDOWS_ARTEFACTS "/languages/{}-{}.png", GetParam(), what)));
    }
  }

  // Opens a dialog by pressing the main window's node `author` (or, for "key:<chord>", by that key
  // in the main window), checks it (and each of its tabs), and closes it with Escape.
  void check_dialog(const UiWindow& main, std::string_view author, const std::string& what, bool tabs = false) {
    const auto old = keys();
    if (author.starts_with("key:")) {
      ASSERT_TRUE(driver().send_key(main, author.substr(4)));
    } else {
      const auto opener = node_by_author(main, author);
      ASSERT_TRUE(opener) << "no node " << author << " in the main window";
      ASSERT_TRUE(driver().press(main, *opener));
    }
    const auto dialog = new_window(old);
    ASSERT_TRUE(dialog) << what << " did not open\n" << log();
    check(*dialog, what);
    if (tabs) {
      std::vector<UiNode> tab_nodes;
      for (const UiNode& n : driver().nodes(*dialog))
        if (n.role == NodeRole::tab) tab_nodes.push_back(n);
      EXPECT_FALSE(tab_nodes.empty());
      for (std::size_t i = 0; i < tab_nodes.size(); ++i) {
        // The tab by its name: pressing one may move the tab rows.
        std::optional<UiNode> tab;
        for (const UiNode& n : driver().nodes(*dialog))
          if (n.role == NodeRole::tab && n.name == tab_nodes[i].name) tab = n;
        if (!tab) continue;
        ASSERT_TRUE(driver().press(*dialog, *tab));
        check(*dialog, fmt::format("{}-{}", what, i + 1));
      }
    }
    ASSERT_TRUE(driver().send_key(*dialog, "Escape"));
    EXPECT_TRUE(wait_until([&] { return std::ranges::none_of(driver().windows(), [&](const UiWindow& w) {
      return w.key == dialog->key;
    }); })) << what << " did not close";
  }

  // The audit's lines but those of scrolled lists and trees, which clip what lies outside their view.
  std::string audit_faults() {
    std::string out;
    const std::string text = audit();
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = std::min(text.find('\n', start), text.size());
      const std::string line = text.substr(start, end - start);
      start = end + 1;
      const std::string painted = without_isolates(line.substr(line.rfind('\t') + 1));
      const bool in_scrolled = std::ranges::any_of(scrolled_, [&](const std::string& s) {
        return without_isolates(s).find(painted) != std::string::npos;
      });
      // A count is painted whole inside its row whatever the row's room; texts never lie over each
      // other or over an icon.
      const bool kept = line.find("\toverlap\t") != std::string::npos ||
                        line.find("\tover a picture\t") != std::string::npos ||
                        line.find("\trun order\t") != std::string::npos || count_text(painted);
      // A path is the user's and its box shows what fits of it.
      const bool path = painted.starts_with('/');
      if (!kept && (in_scrolled || path)) continue;
      out += line + "\n";
    }
    return out;
  }

  std::string feed_ = "http://127.0.0.1:9/feed.json";  // the release feed the update check reads
  std::vector<std::string> english_;  // the English texts the language shows otherwise
  std::unique_ptr<DateForms> dates_;  // how the language writes dates
  std::unique_ptr<DateForms> english_dates_;  // how English does, in another language
  bool other_digits_ = false;  // the language's digits are not Latin ones
  DecimalStyle decimal_;  // how the language writes a decimal number
  std::vector<std::string> scrolled_;  // the names and texts of the scrolled lists' parts seen
  std::vector<std::string> reported_;  // the faults reported so far
};

TEST_P(TranslatedLayouts, EveryWindowShowsItsTextsWhole) {
  const std::string tag = GetParam();
  if (tag != "en") english_ = translated_away(tag);
  other_digits_ = writes_other_digits(tag);
  decimal_ = decimal_style(tag);
  dates_ = std::make_unique<DateForms>(tag);
  if (tag != "en") english_dates_ = std::make_unique<DateForms>(std::string("en"));
  // A newer release on the feed: the update window with its version, date and notes.
  fixture::NginxServer nginx;
  fixture::write_text_file(nginx.root() / "feed.json",
                           R"({"tag_name": "v99.0.0", "published_at": "2026-12-01T08:00:00Z", "body": "- Faster starts\n",)"
                           R"( "html_url": "http://127.0.0.1:9/release", "assets": []})");
  feed_ = nginx.url("/feed.json");
  start(tag);
  if (HasFatalFailure()) return;
  const auto main = main_window();
  ASSERT_TRUE(main) << log();
  check(*main, "main");
  check_dialog(*main, "tb0", "add-url");
  {
    // An address given in Add URL: the file's information window (nothing answers on port 9).
    const auto before = keys();
    ASSERT_TRUE(driver().press(*main, *node_by_author(*main, "tb0")));
    const auto add = new_window(before);
    ASSERT_TRUE(add) << "add-url did not open\n" << log();
    ASSERT_TRUE(driver().type_text(*add, "http://127.0.0.1:9/report.pdf"));
    const auto asked = keys();
    ASSERT_TRUE(driver().send_key(*add, "Return"));
    const auto info = new_window(asked);
    ASSERT_TRUE(info) << "the file information window did not open\n" << log();
    check(*info, "file-info");
    ASSERT_TRUE(driver().send_key(*info, "Escape"));
    EXPECT_TRUE(wait_until([&] {
      return std::ranges::none_of(driver().windows(), [&](const UiWindow& w) { return w.key == info->key; });
    })) << "the file information window did not close";
  }
  {
    // The address of a download in the list: the question about the duplicate.
    const auto before = keys();
    ASSERT_TRUE(driver().press(*main, *node_by_author(*main, "tb0")));
    const auto add = new_window(before);
    ASSERT_TRUE(add) << "add-url did not open\n" << log();
    ASSERT_TRUE(driver().type_text(*add, "http://127.0.0.1:9/one.bin"));
    const auto asked = keys();
    ASSERT_TRUE(driver().send_key(*add, "Return"));
    const auto question = new_window(asked);
    ASSERT_TRUE(question) << "the duplicate question did not open\n" << log();
    check(*question, "duplicate");
    ASSERT_TRUE(driver().send_key(*question, "Escape"));
    EXPECT_TRUE(wait_until([&] {
      return std::ranges::none_of(driver().windows(), [&](const UiWindow& w) { return w.key == question->key; });
    })) << "the duplicate question did not close";
    for (const UiWindow& w : driver().windows())
      if (w.key == add->key) (void)driver().send_key(w, "Escape");
  }
  check_dialog(*main, "tb7", "options", true);
  check_dialog(*main, "tb8", "scheduler", true);
  {
    // The Scheduler's download limits: a sentence around two number boxes, in the language's order.
    const auto before = keys();
    ASSERT_TRUE(driver().press(*main, *node_by_author(*main, "tb8")));
    const auto scheduler = new_window(before);
    ASSERT_TRUE(scheduler) << "the Scheduler did not open\n" << log();
    const auto limits =
        driver().wait_for_node(*scheduler, NodeRole::list_option, fixture::shipped_translation(tag, "Download limits"));
    ASSERT_TRUE(limits) << names(*scheduler);
    ASSERT_TRUE(driver().press(*scheduler, *limits));
    ASSERT_TRUE(driver().wait_for_node(*scheduler, NodeRole::check_box, fixture::shipped_translation(tag, "Download limits")));
    check(*scheduler, "scheduler-limits");
    ASSERT_TRUE(driver().send_key(*scheduler, "Escape"));
    EXPECT_TRUE(wait_until([&] {
      return std::ranges::none_of(driver().windows(), [&](const UiWindow& w) { return w.key == scheduler->key; });
    })) << "the Scheduler did not close";
  }
  check_dialog(*main, "key:Ctrl+F", "find");
  {
    // Keyboard shortcuts, asked for by a second start as the Help menu does.
    const auto before = keys();
    ASSERT_EQ(run_second({"-show", "shortcuts"}, environment()), 0) << second_log();
    const auto shortcuts = new_window(before);
    ASSERT_TRUE(shortcuts) << "the keyboard shortcuts window did not open\n" << log();
    check(*shortcuts, "shortcuts");
    ASSERT_TRUE(driver().send_key(*shortcuts, "Escape"));
    EXPECT_TRUE(wait_until([&] {
      return std::ranges::none_of(driver().windows(), [&](const UiWindow& w) { return w.key == shortcuts->key; });
    })) << "the keyboard shortcuts window did not close";
  }
  // The offer of the video helpers, as the video window's first use shows it; the About window,
  // the Speed Limiter's settings and the social media downloader, as their menus open them.
  for (const auto& [show, what] : {std::pair{"helpers", "helpers-offer"}, std::pair{"about", "about"},
                                   std::pair{"speedlimit", "speed-limiter"}, std::pair{"social", "social"},
                                   std::pair{"torrent-settings", "torrent-settings"}, std::pair{"batch", "batch"},
                                   std::pair{"tell-friend", "tell-friend"}, std::pair{"language", "language"},
                                   std::pair{"video-page", "video-page"}, std::pair{"rss", "rss"},
                                   std::pair{"grabber", "grabber"}, std::pair{"updates", "updates"},
                                   std::pair{"category:music", "category"},
                                   std::pair{"category-delete:music", "category-delete"}}) {
    const auto before = keys();
    ASSERT_EQ(run_second({"-show", show}, environment()), 0) << second_log();
    const auto shown = new_window(before);
    ASSERT_TRUE(shown) << what << " did not open\n" << log();
    // The release found: the window's lines of the newer version.
    if (std::string_view(what) == "updates") {
      ASSERT_TRUE(driver().wait_for_node(*shown, NodeRole::text, fixture::shipped_translation(GetParam(), "What's new:")))
          << names(*shown);
    }
    check(*shown, what);
    if (std::string_view(what) == "about" && GetParam() != "en") {
      // Every link in the language: a caption the text list missed stayed English.
      for (const UiNode& n : driver().nodes(*shown))
        if (n.role == NodeRole::link)
          EXPECT_NE(n.name, "Support Zaro on GitHub Sponsors") << GetParam() << ": the link is not translated";
    }
    ASSERT_TRUE(driver().send_key(*shown, "Escape"));
    EXPECT_TRUE(wait_until([&] {
      return std::ranges::none_of(driver().windows(), [&](const UiWindow& w) { return w.key == shown->key; });
    })) << what << " did not close";
  }
  // The windows of the menus: Add magnet link from the menu bar's first menu, Add category from
  // the tree's, and from a download's row menu the checksum of a finished file, the question
  // before downloading it again and the trackers added to a torrent.
  // The pointer out of the way: a menu opened under it opens the submenu of the row it rests on.
  fixture::Hand().move_to(0, 0);
  const auto menubar = [&](int index) {
    return [&, index] { ASSERT_EQ(run_second({"-show", fmt::format("menu:{}", index)}, environment()), 0) << second_log(); };
  };
  check_from_menu(menubar(0), {"Add &magnet link..."}, "add-magnet");
  check_from_menu([&] {
    // The tree's first row, All downloads, whose menu has the categories' rows.
    std::optional<UiNode> first;
    ASSERT_TRUE(wait_until([&] {
      for (const UiNode& n : driver().nodes(*main))
        if (n.role == NodeRole::tree_row && !first) first = n;
      return first.has_value();
    })) << "no row in the categories tree";
    ASSERT_TRUE(driver().act(*main, *first, widgets::NodeAction::context_menu));
  }, {"Add category"}, "add-category");
  check_from_menu([&] { row_menu(*main, 2); }, {"Verify checksum..."}, "checksum");
  check_from_menu([&] { row_menu(*main, 2); }, {"Redownload"}, "redownload");
  check_from_menu([&] { row_menu(*main, 202); }, {"Torrent", "Add trackers..."}, "add-trackers");
  // Delete All Completed from the toolbar: the question before deleting a hundred downloads.
  check_dialog(*main, "tb6", "delete-completed");
  // The download selected: the question before deleting it.
  std::optional<UiNode> row;
  ASSERT_TRUE(wait_until([&] {
    for (const UiNode& n : driver().nodes(*main))
      if (n.role == NodeRole::list_option && !row) row = n;
    return row.has_value();
  })) << "no download row";
  ASSERT_TRUE(driver().press(*main, *row));
  check_dialog(*main, "key:Delete", "delete");
  check_dialog(*main, "key:Alt+Return", "properties");
  {
    // A download's progress window, asked for by a second start as a browser's hand-off does.
    const auto before = keys();
    ASSERT_EQ(run_second({"-show", "progress"}, environment()), 0) << second_log();
    const auto progress = new_window(before);
    ASSERT_TRUE(progress) << "the progress window did not open\n" << log();
    check(*progress, "progress");
  }
  {
    // A download that ends: the Download complete window.
    fixture::NginxServer nginx;
    fixture::write_pattern_file(nginx.root() / "report.bin", 70'000);
    const auto before = keys();
    ASSERT_EQ(run_second({"-d", nginx.url("/report.bin")}, environment()), 0) << second_log();
    // Once the list has the download finished: its progress window, which closes as it ends, is
    // not the new window taken.
    bool finished = false;
    (void)saved_list_when(
        [&](const Json& list) {
          finished = list.contains("items") && std::ranges::any_of(list["items"], [&](const Json& item) {
                       return item.value("url", "") == nginx.url("/report.bin") && item.value("status", "") == "Complete";
                     });
          return finished;
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(finished) << "the download did not finish\n" << log();
    const auto complete = new_window(before);
    ASSERT_TRUE(complete) << "Download complete did not open\n" << log();
    check(*complete, "complete");
  }
  const std::string lines = audit_faults();
  EXPECT_TRUE(lines.empty()) << "texts painted outside their place or over each other:\n" << lines;

  // The power-off countdown, in a start of its own whose main queue holds nothing and so ends at
  // once, arming its power-off.
  program_.stop();
  const Json queues = Json::array(
      {Json{{"name", "Main download queue"},
            {"files_at_once", 4},
            {"sync", false},
            {"items", Json::array()},
            {"schedule", {{"start_on_startup", true}, {"turn_off", "ShutDown"}}}},
       Json{{"name", "Synchronization queue"}, {"files_at_once", 4}, {"items", Json::array()}, {"sync", true}}});
  start(tag, {{"queues", queues}});
  if (HasFatalFailure()) return;
  const auto again = main_window();
  ASSERT_TRUE(again) << log();
  const auto countdown = new_window({again->key});
  ASSERT_TRUE(countdown) << "the power-off countdown did not open\n" << log();
  check(*countdown, "turn-off");
  const auto cancel = driver().wait_for_node(*countdown, NodeRole::button, fixture::shipped_translation(tag, "Cancel"));
  ASSERT_TRUE(cancel) << names(*countdown);
  ASSERT_TRUE(driver().press(*countdown, *cancel));
  EXPECT_TRUE(wait_until([&] {
    return std::ranges::none_of(driver().windows(), [&](const UiWindow& w) { return w.key == countdown->key; });
  })) << "the countdown did not close";
  const std::string countdown_lines = audit_faults();
  EXPECT_TRUE(countdown_lines.empty()) << "texts painted outside their place or over each other:\n" << countdown_lines;
}

INSTANTIATE_TEST_SUITE_P(Shipped, TranslatedLayouts, ::testing::ValuesIn(languages()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           std::ranges::replace(name, '-', '_');
                           return name;
                         });

}  // namespace
