#pragma once
// Addresses the user typed or pasted: the text read as an absolute address, with "https://" put
// before a bare host name and path ("example.com/file.zip"), and whether such an address can be
// added (a scheme the engine downloads, or a magnet link). Pure.

#include <expected>
#include <string_view>

#include "core/url.h"

namespace app {

// Trims Unicode white space, and one pair of quotes or angle brackets around the whole text, and
// parses the rest. A text without a scheme is tried once more with
// "https://" before it when it holds no white space and the part before its first "/" holds a dot;
// otherwise the first failure stands. A magnet link parses as one.
[[nodiscard]] std::expected<url::Url, url::UrlError> parse_typed_address(std::string_view text);

// True when `text`, trimmed of Unicode white space, is one word: a copied list of links (one a
// line, or several on a line) is never one address, though the address parser drops line breaks.
[[nodiscard]] bool one_word(std::string_view text);

// http, https, ftp, ftps, ftpes, or exactly magnet.
[[nodiscard]] bool addable_address(const url::Url& address);

}  // namespace app
