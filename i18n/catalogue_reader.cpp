/*
 * Turns catalogue text, one tab-separated row per line, into checked rows and messages about the
 * lines it rejects. parse_catalogue drives the work: it splits the text and hands each line to
 * check_row, which unescapes the three fields and applies the rules for the row's context, with
 * check_plural_row for plurals. A bad line costs only itself, since errors come back as values and
 * parsing continues. read_own_name is a shortcut that validates just the rows giving the
 * language's name. The helpers that return views borrow from the text they were given, so that
 * text must outlive them.
 */
#include "i18n/catalogue_reader.h"

#include <algorithm>
#include <set>
#include <utility>

namespace intl {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026
// Matched against the raw line, before any unescaping, so the tabs here are the real field
// separators.
constexpr std::string_view kIdPrefix = "@id\tlanguage.name\t";

// Empty parts are kept: "a||b" gives three, a trailing separator gives an empty last one, and ""
// gives a single empty part. The column count, the plural form count and the line numbers depend
// on this.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// U+0000..U+0008, U+000A..U+001F, U+007F..U+009F or U+FEFF, on the bytes as written.
bool has_invisible_character(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto b = static_cast<unsigned char>(line[i]);
    // Tab is let through because it separates the fields. An escape such as \n passes as well,
    // since the raw line holds a backslash and a letter; a carriage return in the middle of a line
    // does not.
    if ((b < 0x20 && b != '\t') || b == 0x7f) return true;
    // U+0080 to U+009F are written in UTF-8 as C2 80 to C2 9F. The upper bound lets the no-break
    // space, C2 A0, pass.
    if (b == 0xc2 && i + 1 < line.size()) {
      const auto next = static_cast<unsigned char>(line[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
    if (line.substr(i, 3) == kByteOrderMark) return true;
  }
  return false;
}

// Looks for the single character U+2026; three full stops do not count as an ellipsis.
bool ends_with_ellipsis(std::string_view text) { return text.ends_with(kEllipsis); }

std::string_view strip_cr(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

}  // namespace

std::expected<std::string, std::string> unescape_field(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\') {
      out += field[i];
      continue;
    }
    // Must come before the next character is read, which would otherwise lie past the end of the
    // field.
    if (i + 1 == field.size()) return std::unexpected(std::string("trailing backslash"));
    const char next = field[++i];
    switch (next) {
      case '\\': out += '\\'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      default: {
        // The whole character after the backslash, which may be several bytes long.
        std::size_t len = 1;
        // The lead byte of a UTF-8 character tells its length. Quoting just one byte of "é" would
        // leave a broken character in the message; substr shortens the quote if the field ends
        // early.
        const auto lead = static_cast<unsigned char>(next);
        if (lead >= 0xf0) len = 4;
        else if (lead >= 0xe0) len = 3;
        else if (lead >= 0xc0) len = 2;
        return std::unexpected("unknown escape \\" + std::string(field.substr(i, len)));
      }
    }
  }
  return out;
}

// The names come back sorted with repeats kept, so two texts can be compared with ==. "{a} of {b}"
// equals "{b}: {a}", but a name used twice must be used twice in the translation too. An opening
// brace without a closing one ends the search.
std::vector<std::string_view> placeholders_of(std::string_view text) {
  std::vector<std::string_view> names;
  std::size_t pos = 0;
  while (true) {
    const std::size_t open = text.find('{', pos);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    names.push_back(text.substr(open + 1, close - open - 1));
    pos = close + 1;
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Finds the name of the placeholder that holds the count, or gives an empty view. "{n}" in the
// last form wins. Otherwise "{count} video|{count} videos" share their first word and differ at
// the second, so the word before the difference, "{count}", gives "count".
std::string_view count_placeholder(std::string_view source) {
  const auto english = split(source, '|');
  if (english.empty()) return {};
  const auto names = placeholders_of(english.back());
  if (std::find(names.begin(), names.end(), "n") != names.end()) return "n";
  if (english.size() != 2) return {};
  // The words of both forms up to the first that differs ("video" against "videos"); the count is
  // the placeholder just before it.
  const auto one = split(english[0], ' '), other = split(english[1], ' ');
  std::size_t at = 0;
  while (at < one.size() && at < other.size() && one[at] == other[at]) ++at;
  // There is no word before the difference when the first words already differ, and no difference
  // at all when one form is the start of the other or equal to it.
  if (at == 0 || at == one.size() || at == other.size()) return {};
  const std::string_view before = one[at - 1];
  // The length test turns away "{}", which has no name to return.
  if (before.size() < 3 || before.front() != '{' || before.back() != '}') return {};
  return before.substr(1, before.size() - 2);
}

bool plural_forms_differ(const std::vector<std::string_view>& forms, std::string_view english_plural,
                         PluralForms plural_forms, std::string_view count) {
  const auto wanted = placeholders_of(english_plural);
  // A form that stands for one number may say it in words. With "{n} files in {dir}" the full list
  // is dir and n, and the shortened one is dir alone, so "One file in {dir}" is accepted for such
  // a form and refused for a form covering several numbers.
  std::vector<std::string_view> without_count = wanted;
  if (const auto n = std::find(without_count.begin(), without_count.end(), count); n != without_count.end()) {
    without_count.erase(n);
  }
  for (std::size_t i = 0; i < forms.size(); ++i) {
    const auto found = placeholders_of(forms[i]);
    if (found != wanted && !(plural_forms.names_one_number(i) && found == without_count)) return true;
  }
  return false;
}

// Gives the fault, or nullopt when the row is good. The texts arrive unescaped, and '|' has no
// escape of its own, so a plural form cannot contain one.
std::optional<std::string> check_plural_row(std::string_view source, std::string_view translation,
                                            PluralForms plural_forms) {
  const auto english = split(source, '|');
  if (english.size() != 2) return "plural source text must be one|other";
  // Both English forms must agree here, because the translated forms are later compared with the
  // second one only.
  if (english[0].empty() || english[1].empty() || placeholders_of(english[0]) != placeholders_of(english[1])) {
    return "plural source forms must be nonempty with the same placeholders";
  }
  const auto forms = split(translation, '|');
  // The count must match exactly, as a form is chosen by its position among the language's plural
  // forms.
  if (forms.size() != plural_forms.count ||
      std::any_of(forms.begin(), forms.end(), [](std::string_view f) { return f.empty(); })) {
    return "expected " + std::to_string(plural_forms.count) + " nonempty plural forms";
  }
  if (plural_forms_differ(forms, english[1], plural_forms, count_placeholder(source))) {
    return "plural form placeholders differ from the source text";
  }
  return std::nullopt;
}

// The checks run from the raw line to its meaning: columns and invisible characters first, then
// unescaping, then the rules of the context. The first failure is the one reported, so a row
// yields one message at most.
std::expected<CatalogueRow, std::string> check_row(std::string_view line, PluralForms plural_forms) {
  const auto fields = split(line, '\t');
  if (fields.size() != 3) return std::unexpected(std::to_string(fields.size()) + " columns; expected 3");
  if (has_invisible_character(line)) return std::unexpected(std::string("invisible character in the row"));
  CatalogueRow row;
  // Each raw field is paired with the member that receives its decoded text; a bad escape in any
  // of the three rejects the row.
  for (auto [field, out] : {std::pair{fields[0], &row.context}, std::pair{fields[1], &row.source},
                            std::pair{fields[2], &row.translation}}) {
    auto decoded = unescape_field(field);
    if (!decoded) return std::unexpected(std::move(decoded.error()));
    *out = std::move(*decoded);
  }
  if (row.source.empty() || row.translation.empty()) {
    return std::unexpected(std::string("empty source text or translation"));
  }
  if (row.context == "@plural") {
    if (auto message = check_plural_row(row.source, row.translation, plural_forms)) {
      return std::unexpected(std::move(*message));
    }
    return row;
  }
  // The source field here is a name such as language.name rather than a text, so its placeholders
  // and ellipsis are not compared with the translation's.
  if (row.context == "@id") return row;
  // Contexts beginning with '@' are reserved, so a misspelt one is refused instead of being taken
  // for an ordinary context. "@msg" goes on to the same checks as a plain text.
  if (row.context.starts_with('@') && row.context != "@msg") {
    return std::unexpected("unknown reserved context " + row.context);
  }
  if (placeholders_of(row.source) != placeholders_of(row.translation)) {
    return std::unexpected(std::string("placeholders differ from the source text"));
  }
  if (ends_with_ellipsis(row.source) != ends_with_ellipsis(row.translation)) {
    return std::unexpected("trailing " + std::string(kEllipsis) + " differs from the source text");
  }
  return row;
}

ParsedCatalogue parse_catalogue(std::string_view text, PluralForms plural_forms) {
  // If the mark stayed, has_invisible_character would reject a row on the first line, and a
  // comment there would not be recognised by its '#'.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  ParsedCatalogue parsed;
  std::set<std::pair<std::string, std::string>> seen;
  std::size_t number = 0;
  for (std::string_view line : split(text, '\n')) {
    ++number;
    line = strip_cr(line);
    if (line.empty() || line.front() == '#') continue;
    auto row = check_row(line, plural_forms);
    if (!row) {
      parsed.messages.push_back("line " + std::to_string(number) + ": " + row.error());
      continue;
    }
    // Only rows that passed check_row are entered, so a rejected row does not block a later good
    // one for the same text. The set copies both strings, which leaves the row whole for the move
    // below.
    if (!seen.emplace(row->context, row->source).second) {
      parsed.messages.push_back("line " + std::to_string(number) +
                                ": defined twice (same context and source text); the first is kept");
      continue;
    }
    parsed.rows.push_back(std::move(*row));
  }
  return parsed;
}

// Appends to `out` without clearing it, so the messages of several texts can be gathered in one
// list.
void prefix_messages(const std::vector<std::string>& messages, std::string_view tag, std::string_view domain,
                     std::vector<std::string>& out) {
  for (const std::string& m : messages) {
    out.push_back(std::string(tag) + "/" + std::string(domain) + ": " + m);
  }
}

// The app text is searched before the common one, so its name wins when both have one. A matching
// row that fails its check is passed over and the search goes on; nullopt means that neither text
// gave a usable name.
std::optional<std::string> read_own_name(std::string_view app, std::string_view common, PluralForms plural_forms) {
  for (std::string_view text : {app, common}) {
    if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
    for (std::string_view line : split(text, '\n')) {
      if (line.size() <= 17 || !line.starts_with(kIdPrefix)) continue;
      // The carriage return has to go before the check, which would otherwise refuse the row as
      // holding an invisible character.
      if (auto row = check_row(strip_cr(line), plural_forms)) return std::move(row->translation);
    }
  }
  return std::nullopt;
}

}  // namespace intl
