#pragma once
// The lines of an FTP server's greeting as the download's log shows them, as the HTTP road shows
// the server's status line: each line of the 220 reply as it came (its code included), made safe
// to show. A greeting is the server's own text: control characters (escape sequences, a stray CR)
// become spaces, bytes that are not UTF-8 the replacement character, a line is cut at
// kMaxGreetingLineBytes and a long welcome banner after kMaxGreetingLines lines, the last line
// (the "220 " that ends the reply) always kept.

#include "engine/ftp/reply.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ftp {

inline constexpr std::size_t kMaxGreetingLines = 8;
inline constexpr std::size_t kMaxGreetingLineBytes = 200;

[[nodiscard]] std::vector<std::string> greeting_lines(const Reply& greeting);

}  // namespace ftp
