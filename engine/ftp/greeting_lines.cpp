#include "engine/ftp/greeting_lines.h"

#include "engine/files/internal/unicode.h"

#include <string_view>

namespace ftp {
namespace {

bool is_greeting_control(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp < 0xA0); }

// One line made safe to show, cut on a character's boundary with "..." when it was longer.
std::string safe_greeting_line(std::string_view line) {
  std::string out;
  bool cut = false;
  for (const char32_t cp : unicode::decode_lossy(line)) {
    const char32_t safe = is_greeting_control(cp) ? U' ' : cp;
    if (out.size() + unicode::utf8_length(safe) > kMaxGreetingLineBytes) {
      cut = true;
      break;
    }
    unicode::append_utf8(out, safe);
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  if (cut) out += "...";
  return out;
}

}  // namespace

std::vector<std::string> greeting_lines(const Reply& greeting) {
  std::vector<std::string_view> lines;
  std::string_view rest(greeting.text);
  while (!rest.empty()) {
    const auto end = rest.find('\n');
    lines.push_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  std::vector<std::string> out;
  if (lines.size() <= kMaxGreetingLines) {
    for (const auto line : lines) out.push_back(safe_greeting_line(line));
    return out;
  }
  // The first lines, how many were left out, and the line that ends the reply.
  const std::size_t head = kMaxGreetingLines - 2;
  for (std::size_t i = 0; i < head; ++i) out.push_back(safe_greeting_line(lines[i]));
  out.push_back("(" + std::to_string(lines.size() - head - 1) + " more lines)");
  out.push_back(safe_greeting_line(lines.back()));
  return out;
}

}  // namespace ftp
