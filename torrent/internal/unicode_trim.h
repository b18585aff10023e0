#pragma once
// Unicode white space (the White_Space property) cut from both ends of UTF-8 text.

#include <string_view>

namespace torrent::internal {

// A view into `text`; a malformed sequence ends the trimming on its side.
[[nodiscard]] std::string_view trim_unicode(std::string_view text);

}  // namespace torrent::internal
