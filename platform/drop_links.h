#pragma once
// What a drag carries, as the download list takes it: the links in a dragged text, or the files of
// a dragged URI list. Pure: the XDND target (xdnd_target.h) feeds it the bytes it was handed.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The data types a drag may offer that we can read, best first.
enum class DropType : unsigned char { uri_list, utf8_text, plain_text };

// The type to ask for among the offered type names ("text/uri-list", "UTF8_STRING", ...), or none.
[[nodiscard]] std::optional<DropType> pick_drop_type(std::span<const std::string> offered);
// The X11 atom name a type is asked for by, the first of `offered` that stands for it.
[[nodiscard]] std::string drop_type_name(DropType type, std::span<const std::string> offered);

// The words of `text` (split at Unicode white space) that begin, in any ASCII letter case, with
// "http://", "https://", "ftp://", "ftps://" or "magnet:", as written, in order; the brackets,
// quotes and punctuation around a word are not part of its link ("(http://a/b.zip)," gives
// http://a/b.zip).
[[nodiscard]] std::vector<std::string> links_in_text(std::string_view text);

// A text/uri-list (RFC 2483: lines ending in CR LF, '#' lines are comments): its links as above;
// when it holds none, the local paths of its file: URIs, in order. Other lines are left out.
[[nodiscard]] std::vector<std::string> items_of_uri_list(std::string_view list);

// What a drop of `data` in `type` hands over: links, or file paths; empty: nothing usable.
[[nodiscard]] std::vector<std::string> dropped_items(DropType type, std::string_view data);

}  // namespace platform
