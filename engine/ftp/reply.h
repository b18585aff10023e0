#pragma once
// FTP replies: "ddd text" on one line, or "ddd-text" ... "ddd text" over several lines, where the
// lines in between may hold anything. The parser takes one line at a time, so the control
// connection can read with any split of the bytes.

#include "engine/ftp/client_error.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ftp {

inline constexpr std::size_t kMaxReplyLine = 8192;    // bytes of one line, its line end excluded
inline constexpr std::size_t kMaxReplyBytes = 65536;  // all lines of one reply

struct Reply {
  std::uint32_t code = 0;  // 100..599
  std::string text{};      // the lines as received (codes included), joined by '\n', no CR

  [[nodiscard]] bool preliminary() const { return code / 100 == 1; }
  [[nodiscard]] bool completed() const { return code / 100 == 2; }
  [[nodiscard]] bool intermediate() const { return code / 100 == 3; }
  // The first line after the code and its separator ("227 Entering..." gives "Entering...").
  [[nodiscard]] std::string_view message() const;
  bool operator==(const Reply&) const = default;
};

class ReplyParser {
 public:
  // Feeds one line without its line end (a CR before the LF is dropped here). Gives the reply once
  // its last line came, nothing while a multi-line reply goes on, or Malformed for a first line
  // without a code, a code outside 100..599, or a line or reply over the limits. After an error
  // the parser starts afresh.
  [[nodiscard]] std::expected<std::optional<Reply>, ClientError> feed(std::string_view line);
  [[nodiscard]] bool mid_reply() const { return open_; }

 private:
  std::string text_;
  std::uint32_t code_ = 0;
  bool open_ = false;
};

// Splits `bytes` into replies (test and fixture helper): every complete reply, or the first error.
[[nodiscard]] std::expected<std::vector<Reply>, ClientError> parse_replies(std::string_view bytes);

}  // namespace ftp
