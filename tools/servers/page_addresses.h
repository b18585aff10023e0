#pragma once
// What kind of page an address is: a page of a known video site yt-dlp downloads from, a page of
// a known image site gallery-dl downloads a gallery from, and the page form of one site's
// embedded-player links. Pure.

#include <string>
#include <string_view>

namespace url {
class Url;
}

namespace servers {

[[nodiscard]] bool is_video_page(const url::Url& address);
[[nodiscard]] bool is_gallery_page(const url::Url& address);
// An embedded Dailymotion player link as its video page; any other text unchanged.
[[nodiscard]] std::string canonical_video_address(std::string_view text);

}  // namespace servers
