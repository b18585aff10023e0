#include "i18n/catalogue_check.h"

#include <map>
#include <set>
#include <utility>

#include "i18n/catalogue_reader.h"

namespace intl {
namespace {

using Key = std::pair<std::string, std::string>;

// Each line with its number, without its CR; the byte-order mark dropped.
std::vector<std::pair<std::size_t, std::string_view>> numbered_lines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::pair<std::size_t, std::string_view>> lines;
  std::size_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.emplace_back(++number, line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string shown(const Key& key) { return key.first + "|" + key.second; }

}  // namespace

TextList read_text_list(std::string_view text) {
  TextList list;
  std::set<Key> seen;
  for (const auto& [number, line] : numbered_lines(text)) {
    if (line.empty() || line.front() == '#') continue;
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string_view::npos ? first : line.find('\t', first + 1);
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
    if (seen.emplace(*context, *source).second) list.texts.push_back({std::move(*context), std::move(*source)});
  }
  return list;
}

std::size_t access_marker_count(std::string_view caption) {
  std::size_t count = 0;
  for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') ++count;
    ++i;  // "&&" is one written ampersand; "&x" marks x
  }
  return count;
}

std::vector<std::string> check_catalogue(std::string_view catalogue, PluralForms plural_forms,
                                         const std::vector<ListedText>& listed) {
  std::vector<std::string> faults = parse_catalogue(catalogue, plural_forms).messages;
  std::map<Key, std::size_t> rows;  // the first accepted row of each text, by line
  bool named = false;
  for (const auto& [number, line] : numbered_lines(catalogue)) {
    if (line.empty() || line.front() == '#') continue;
    auto row = check_row(line, plural_forms);
    if (!row) continue;
    if (row->context == "@id") {
      named = named || row->source == "language.name";
      continue;
    }
    if (!rows.emplace(Key{row->context, row->source}, number).second) continue;
    if (row->context == "@plural") continue;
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
  for (const auto& [key, number] : rows) {
    if (!wanted.contains(key)) faults.push_back("line " + std::to_string(number) + ": not looked up: " + shown(key));
  }
  if (!named) faults.push_back("no language.name row (@id<TAB>language.name<TAB>the language's own name)");
  return faults;
}

}  // namespace intl
