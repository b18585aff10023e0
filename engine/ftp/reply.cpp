/*
 * Turns the lines of a control connection into whole FTP replies. The parser keeps the code and
 * text of an open multi-line reply between calls, so one parser must get one connection's lines in
 * order. A failure clears that state, and the next line is then read as the start of a new reply.
 */
#include "engine/ftp/reply.h"

namespace ftp {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The code of a line that starts with three digits (100..599), else 0.
std::uint32_t leading_code(std::string_view line) {
  if (line.size() < 3 || !is_digit(line[0]) || !is_digit(line[1]) || !is_digit(line[2])) return 0;
  if (line[0] < '1' || line[0] > '5') return 0;
  return static_cast<std::uint32_t>((line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'));
}

// Server text fit for an error message: control bytes become '?' and at most 80 bytes stay.
// Without the cast, bytes from 0x80 up would be negative where char is signed and be replaced too.
std::string shown(std::string_view line) {
  constexpr std::size_t kShown = 80;
  std::string out;
  for (char c : line.substr(0, kShown)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (line.size() > kShown) out += "...";
  return out;
}

}  // namespace

std::string_view Reply::message() const {
  std::string_view first = text;
  if (const auto nl = first.find('\n'); nl != std::string_view::npos) first = first.substr(0, nl);
  if (first.size() <= 3) return {};
  first.remove_prefix(3);
  if (first.front() == ' ' || first.front() == '-') first.remove_prefix(1);
  return first;
}

std::expected<std::optional<Reply>, ClientError> ReplyParser::feed(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  auto fail = [this](std::string text) {
    open_ = false;
    text_.clear();
    return std::unexpected(malformed(std::move(text)));
  };
  // Measured after the CR is dropped, so a line of exactly 8192 bytes plus its CR still passes.
  if (line.size() > kMaxReplyLine) return fail("the server's answer has a line that is too long");
  if (!open_) {
    const auto code = leading_code(line);
    if (code == 0 || (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
      return fail("the server's answer is not an FTP reply: \"" + shown(line) + "\"");
    if (line.size() > 3 && line[3] == '-') {
      open_ = true;
      code_ = code;
      text_.assign(line);
      return std::optional<Reply>{};
    }
    return std::optional<Reply>(Reply{.code = code, .text = std::string(line)});
  }
  if (text_.size() + 1 + line.size() > kMaxReplyBytes) return fail("the server's answer is too long");
  text_ += '\n';
  text_ += line;
  // Only the opening code followed by a space or by nothing ends the reply: after "230-Hi", the
  // lines "230-more" and "226 x" are kept as text and "230 Done" closes it.
  if (leading_code(line) == code_ && (line.size() == 3 || line[3] == ' ')) {
    open_ = false;
    Reply reply{.code = code_, .text = std::move(text_)};
    // A moved-from string has unspecified content, so it is emptied explicitly.
    text_.clear();
    return std::optional<Reply>(std::move(reply));
  }
  return std::optional<Reply>{};
}

std::expected<std::vector<Reply>, ClientError> parse_replies(std::string_view bytes) {
  ReplyParser parser;
  std::vector<Reply> out;
  while (!bytes.empty()) {
    const auto nl = bytes.find('\n');
    if (nl == std::string_view::npos) break;  // an unfinished line waits for more bytes
    auto fed = parser.feed(bytes.substr(0, nl));
    bytes.remove_prefix(nl + 1);
    if (!fed) return std::unexpected(fed.error());
    if (*fed) out.push_back(std::move(**fed));
  }
  // A multi-line reply still open when the bytes run out is dropped with the local parser, without
  // an error.
  return out;
}

}  // namespace ftp
