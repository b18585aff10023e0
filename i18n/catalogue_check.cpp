/*
 * Reports the faults of a translation catalogue as a list of messages, going on past a bad row
 * instead of stopping at it. check_catalogue takes the reader's own messages first, then walks the
 * same lines again to compare the accepted rows with the list that read_text_list produced.
 * latin_quantities and unisolated_file_endings are separate passes for certain languages; they
 * look at the last field of a line as written, without unescaping or validating it. The passes
 * take their lines from numbered_lines, so their line numbers agree with the reader's. No state is
 * kept between calls, and the results own their text.
 */
#include "i18n/catalogue_check.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "core/ascii.h"
#include "i18n/catalogue_reader.h"

namespace intl {
namespace {

using Key = std::pair<std::string, std::string>;

// Each line with its number, without its CR; the byte-order mark dropped.
std::vector<std::pair<std::size_t, std::string_view>> numbered_lines(std::string_view text) {
  // Left in place, the mark would hide a '#' at the start of the first line or become part of its
  // context.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::pair<std::size_t, std::string_view>> lines;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // Blank lines and comments are counted too, because callers skip them only afterwards:
    // "a\r\n\nb" gives 1 "a", 2 "" and 3 "b". The views point into the caller's text.
    lines.emplace_back(++number, line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string shown(const Key& key) { return key.first + "|" + key.second; }


// A word of Latin letters, maybe with brackets and punctuation around it ("PM)", "(YouTube").
bool latin_word(std::string_view word) {
  // Needs at least one ASCII letter and no byte from 0x80 up, so "PM)" passes, while "100" and a
  // word in Arabic script do not.
  return std::ranges::any_of(word, ascii::is_letter) &&
         std::ranges::all_of(word, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The words of `text` split at spaces and line breaks.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find_first_of(" \n", at), text.size());
    // Two separators in a row give end == at, and no empty word is stored.
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

// A word that is a number as a quantity is written: digits with the marks of a number or of its
// brackets and unit signs, no letter, and not a dotted address or a range to type.
bool quantity_word(std::string_view word) {
  return std::ranges::any_of(word, ascii::is_digit) && std::ranges::none_of(word, ascii::is_letter) &&
         std::ranges::count(word, '.') < 2 && word.find_first_of("-;*/") == std::string_view::npos;
}

// The forms of a plural row that stand for one number and write it twice: in words, and as the
// count in brackets after them ("فيديو واحد ({count})"), where the words alone say it.
std::vector<std::string> count_written_twice(std::string_view source, std::string_view translation,
                                             PluralForms plural_forms) {
  std::vector<std::string> faults;
  // For "{count} video|{count} videos" this is "count", and the placeholder searched for below is
  // "{count}". Without a recognisable count there is nothing to look for.
  const std::string_view count = count_placeholder(source);
  if (count.empty()) return faults;
  const std::string placeholder = "{" + std::string(count) + "}";
  std::size_t form = 0, at = 0;
  // The <= lets an empty last form take its turn, so that `form` stays in step with the forms;
  // setting `at` past the end then stops the loop.
  while (at <= translation.size()) {
    const std::size_t end = std::min(translation.find('|', at), translation.size());
    const std::string_view text = translation.substr(at, end - at);
    // Forms are numbered from 0 for the plural rules and from 1 in the message. The second search
    // is for the full-width brackets U+FF08 and U+FF09.
    if (plural_forms.names_one_number(form) &&
        (text.find("(" + placeholder + ")") != std::string_view::npos ||
         text.find("\xEF\xBC\x88" + placeholder + "\xEF\xBC\x89") != std::string_view::npos)) {
      faults.push_back("plural form " + std::to_string(form + 1) + " stands for one number and writes it twice, in words and as (" +
                       placeholder + "): leave (" + placeholder + ") out");
    }
    ++form;
    at = end + 1;
  }
  return faults;
}

}  // namespace

TextList read_text_list(std::string_view text) {
  TextList list;
  std::set<Key> seen;
  for (const auto& [number, line] : numbered_lines(text)) {
    if (line.empty() || line.front() == '#') continue;
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
    // Exactly two tabs are required. Counting them on the raw line is sound because a tab inside a
    // field is written as an escape, which is decoded only after the split.
    if (second == std::string_view::npos || line.find('\t', second + 1) != std::string_view::npos) {
      list.messages.push_back("line " + std::to_string(number) + ": expected context, source text and an empty translation");
      continue;
    }
    auto context = unescape_field(line.substr(0, first));
    auto source = unescape_field(line.substr(first + 1, second - first - 1));
    if (!context || !source || source->empty()) {
      list.messages.push_back("line " + std::to_string(number) + ": " +
                              (!context ? context.error() : !source ? source.error() : "empty source text"));
      continue;
    }
    // A repeated text is dropped without a message and the first keeps its place. The set must
    // receive copies, since both strings are moved from straight afterwards.
    if (seen.emplace(*context, *source).second) list.texts.push_back({std::move(*context), std::move(*source)});
  }
  return list;
}

std::size_t access_marker_count(std::string_view caption) {
  std::size_t count = 0;
  // Reads '&' together with the character after it, so a lone '&' at the very end is not counted.
  // "&Open" gives 1, "A && B" gives 0, and "&&&Save" gives 1: the first two are an ampersand, the
  // third marks the S.
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') ++count;
    ++i;  // "&&" is one written ampersand; "&x" marks x
  }
  return count;
}

std::vector<std::string> check_catalogue(std::string_view catalogue, PluralForms plural_forms,
                                         const std::vector<ListedText>& listed) {
  // The parser's messages carry the line numbers, but the map below needs the number of each
  // accepted row as well, which is why the text is walked a second time.
  std::vector<std::string> faults = parse_catalogue(catalogue, plural_forms).messages;
  std::map<Key, std::size_t> rows;  // the first accepted row of each text, by line
  bool named = false;
  for (const auto& [number, line] : numbered_lines(catalogue)) {
    if (line.empty() || line.front() == '#') continue;
    auto row = check_row(line, plural_forms);
    // Already reported by the parser. The row does not enter `rows`, so a listed text whose only
    // row is rejected is also reported as missing.
    if (!row) continue;
    // These rows describe the language and are not looked up as texts; kept out of `rows`, they
    // cannot be reported as "not looked up".
    if (row->context == "@id") {
      named = named || row->source == "language.name";
      continue;
    }
    // A duplicate was also reported by the parser; the number kept is that of the first row.
    if (!rows.emplace(Key{row->context, row->source}, number).second) continue;
    if (row->context == "@plural") {
      for (std::string fault : count_written_twice(row->source, row->translation, plural_forms)) {
        faults.push_back("line " + std::to_string(number) + ": " + std::move(fault));
      }
      // Plural rows do not go through the access-key comparison below.
      continue;
    }
    // Counted on the decoded text. Equal counts are not enough: two markers on both sides are
    // still a fault, because a caption may have one at most.
    const std::size_t english = access_marker_count(row->source), translated = access_marker_count(row->translation);
    if (english != translated || translated > 1) {
      faults.push_back("line " + std::to_string(number) + ": " +
                       (english == 0 ? std::string("access-key marker '&' where the source text has none (write && for an ampersand)")
                                     : "expected one access-key marker '&' before a character, found " +
                                           std::to_string(translated)));
    }
  }
  std::set<Key> wanted;
  for (const ListedText& text : listed) {
    wanted.emplace(text.context, text.source);
    if (!rows.contains(Key{text.context, text.source})) faults.push_back("missing: " + shown({text.context, text.source}));
  }
  // The map is ordered by context and then source text, so these messages do not come out in line
  // order.
  for (const auto& [key, number] : rows) {
    if (!wanted.contains(key)) faults.push_back("line " + std::to_string(number) + ": not looked up: " + shown(key));
  }
  if (!named) faults.push_back("no language.name row (@id<TAB>language.name<TAB>the language's own name)");
  return faults;
}

std::vector<std::string> latin_quantities(std::string_view catalogue) {
  std::vector<std::string> faults;
  for (const auto& [number, line] : numbered_lines(catalogue)) {
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab = line.rfind('\t');
    // The translation is whatever follows the last tab. Lines without a tab, and those whose first
    // field is "key", are passed over.
    if (tab == std::string_view::npos || line.substr(0, line.find('\t')) == "key") continue;
    const std::vector<std::string_view> words = words_of(line.substr(tab + 1));
    for (std::size_t i = 0; i < words.size(); ++i) {
      if (!quantity_word(words[i])) continue;
      // One Latin neighbour on either side is enough to excuse the number, as in "Manifest 2" or
      // "9:41 PM". The index tests keep the first and last words from reading outside the vector.
      if ((i > 0 && latin_word(words[i - 1])) || (i + 1 < words.size() && latin_word(words[i + 1]))) continue;
      faults.push_back("line " + std::to_string(number) + ": a quantity in Latin digits: " + std::string(words[i]));
    }
  }
  return faults;
}

std::vector<std::string> unisolated_file_endings(std::string_view catalogue) {
  static constexpr std::string_view kIsolate = "\u2066", kMark = "\u200e";
  const auto latin = [](char c) { return ascii::is_letter(c) || ascii::is_digit(c); };
  std::vector<std::string> faults;
  for (const auto& [number, line] : numbered_lines(catalogue)) {
    if (line.empty() || line.front() == '#') continue;
    const std::size_t tab = line.rfind('\t');
    if (tab == std::string_view::npos || line.substr(0, line.find('\t')) == "key") continue;
    const std::string_view text = line.substr(tab + 1);
    for (std::size_t at = text.find('.'); at != std::string_view::npos; at = text.find('.', at + 1)) {
      // A full stop at the end of a sentence, or before a space, starts no file ending.
      if (at + 1 >= text.size() || !latin(text[at + 1])) continue;
      if (at > 0 && (latin(text[at - 1]) || text[at - 1] == '.')) continue;  // inside a name or an ellipsis
      const std::string_view before = text.substr(0, at);
      // The isolate or mark must stand directly before the dot; one placed earlier, with other
      // text in between, does not count.
      if (before.ends_with(kIsolate) || before.ends_with(kMark)) continue;
      std::size_t end = at + 1;
      // A dot is taken in only when a letter or digit follows. ".part1.rar." therefore yields
      // ".part1.rar", and the outer search later skips the dot before "rar" because a digit stands
      // in front of it.
      while (end < text.size() && (latin(text[end]) || (text[end] == '.' && end + 1 < text.size() && latin(text[end + 1]))))
        ++end;
      faults.push_back("line " + std::to_string(number) + ": a file name ending outside an isolate: " +
                       std::string(text.substr(at, end - at)));
    }
  }
  return faults;
}

}  // namespace intl
