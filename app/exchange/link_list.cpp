/*
 * Writes rows out as text and reads addresses back in two ways. The reader first walks the text as
 * blocks with a small line-by-line state machine, and only when that yields no entry does it scan
 * the same text for anything around a "://". Both ways accept an address by the same test, so
 * callers receive only addresses the engine supports. Nothing is shared between calls.
 */
#include "app/exchange/link_list.h"

#include <algorithm>
#include <unordered_set>

#include "core/ascii.h"
#include "core/url.h"
#include "core/white_space.h"
#include "engine/sites/response_inspect.h"

namespace transfer {
namespace {

constexpr std::string_view kEol = "\r\n";

void add_line(std::string& out, std::string_view text) {
  out += text;
  out += kEol;
}

// A missing and an empty value are treated alike: no line is written, so the block never holds a
// bare key.
void add_header_line(std::string& out, std::string_view key, const std::optional<std::string>& value) {
  if (!value || value->empty()) return;
  out += key;
  add_line(out, *value);
}

bool is_downloadable(std::string_view text) {
  const auto parsed = url::Url::parse(text);
  return parsed && download::is_supported_address(*parsed);
}

// `open` holds the block being read, and lines outside a block are ignored. A second "<" discards
// an unfinished block and starts afresh, and a block still open at the end of the text is dropped.
// Repeated addresses are kept, as each block may carry its own headers.
std::vector<LinkEntry> read_blocks(std::string_view text) {
  std::vector<LinkEntry> entries;
  std::optional<LinkEntry> open;
  while (!text.empty()) {
    const auto lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    line = white_space::trim(line);
    if (line == "<") {
      open.emplace();
      continue;
    }
    if (!open) continue;
    if (line == ">") {
      if (is_downloadable(open->address)) entries.push_back(std::move(*open));
      open.reset();
      continue;
    }
    if (line.empty()) continue;
    // The first line in a block that is not blank is the address, whatever it looks like; it is
    // judged only at ">".
    if (open->address.empty()) {
      open->address = std::string(line);
      continue;
    }
    // Only the first colon splits, so "referer: a:b" gives the key "referer" and the value "a:b".
    // Unknown keys are passed over, and a repeated key keeps its last value.
    const auto colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string key = ascii::lower(white_space::trim(line.substr(0, colon)));
    std::string value(white_space::trim(line.substr(colon + 1)));
    if (key == "cookie") open->cookie = std::move(value);
    else if (key == "user-agent") open->user_agent = std::move(value);
    else if (key == "referer") open->referer = std::move(value);
  }
  return entries;
}

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// An address ends at white space (any Unicode white space: a pasted page may hold no-break
// spaces) or at a quote, an angle bracket or a backquote.
bool ends_address(std::string_view text, std::size_t at) {
  const char c = text[at];
  return white_space::length_at(text, at) > 0 || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`';
}

bool is_trailing_mark(char c) {
  return c == ']' || c == '}' || c == ')' || c == ';' || c == ',' || c == '.';
}

std::vector<LinkEntry> scan_addresses(std::string_view text) {
  std::vector<LinkEntry> entries;
  std::unordered_set<std::string> seen;
  std::size_t from = 0;
  while (true) {
    const auto mark = text.find("://", from);
    if (mark == std::string_view::npos) break;
    std::size_t begin = mark;
    while (begin > 0 && is_ascii_letter(text[begin - 1])) --begin;
    std::size_t end = mark + 3;
    while (end < text.size() && !ends_address(text, end)) ++end;
    while (end > mark + 3 && is_trailing_mark(text[end - 1])) --end;
    const std::string_view candidate = text.substr(begin, end - begin);
    if (is_downloadable(candidate) && seen.insert(std::string(candidate)).second)
      entries.push_back(LinkEntry{.address = std::string(candidate)});
    // The search resumes beyond this "://" even when nothing followed it, so every round moves
    // forward and the loop ends.
    from = std::max(end, mark + 3);
  }
  return entries;
}

}  // namespace

std::string export_line(const std::vector<ExportRow>& rows) {
  std::string out;
  for (const auto& row : rows) {
    add_line(out, "<");
    add_line(out, row.address);
    add_header_line(out, "referer: ", row.referer);
    add_header_line(out, "cookie: ", row.cookie);
    add_header_line(out, "User-Agent: ", row.user_agent);
    add_line(out, ">");
  }
  return out;
}

std::string export_addresses(const std::vector<ExportRow>& rows) {
  std::string out;
  for (const auto& row : rows) add_line(out, row.address);
  return out;
}

std::vector<LinkEntry> read_link_list(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  auto entries = read_blocks(text);
  if (!entries.empty()) return entries;
  return scan_addresses(text);
}

}  // namespace transfer
