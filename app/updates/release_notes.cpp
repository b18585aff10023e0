#include "app/updates/release_notes.h"

#include "app/help/markdown_links.h"
#include "core/white_space.h"

#include <vector>

namespace updates {
namespace {

void erase_all(std::string& text, std::string_view mark) {
  for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) text.erase(at, mark.size());
}

std::string cleaned(std::string_view text) {
  std::string out = help::flatten_markdown_links(text);
  erase_all(out, "**");
  erase_all(out, "`");
  // The notes come from the feed: their direction embeddings, overrides and isolates (U+202A to
  // U+202E, U+2066 to U+2069) would turn the drawn text around, so a line could show what it does
  // not say. The letters' own directions still apply.
  for (const std::string_view control : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066", "\u2067", "\u2068", "\u2069"})
    erase_all(out, control);
  return out;
}

}  // namespace

std::string release_notes_text(std::string_view notes) {
  std::vector<std::string> entries;
  bool new_entry = true;
  for (std::size_t at = 0; at < notes.size();) {
    std::size_t end = notes.find('\n', at);
    if (end == std::string_view::npos) end = notes.size();
    std::string_view line = notes.substr(at, end - at);
    at = end + 1;
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = white_space::trim(line);
    if (line.empty()) {
      entries.emplace_back();
      new_entry = true;
      continue;
    }
    const bool heading = line.starts_with('#');
    const bool bullet = line.starts_with("- ") || line.starts_with("* ");
    if (bullet) {
      entries.push_back("\u2022 " + cleaned(line.substr(2)));
    } else {
      std::string_view rest = line;
      while (rest.starts_with('#')) rest.remove_prefix(1);
      std::string text = cleaned(white_space::trim(rest));
      if (entries.empty() || new_entry || heading) {
        entries.push_back(std::move(text));
      } else {
        entries.back() += " " + text;
      }
    }
    new_entry = heading;
  }
  std::string out;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += '\n';
    out += entries[i];
  }
  return out;
}

}  // namespace updates
