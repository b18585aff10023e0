#pragma once
// Whether an address belongs to one of the video platforms the video downloads know by their
// hosts: the host or any subdomain of a listed domain. Pure.
#include <string_view>

#include "core/url.h"

namespace videodlg {

// The host without trailing dots, ASCII lower-cased, equals `domain` or ends with "." + domain.
[[nodiscard]] bool host_is_domain(const url::Url& address, std::string_view domain);
[[nodiscard]] bool is_video_site(const url::Url& address);        // YouTube
[[nodiscard]] bool is_short_video_site(const url::Url& address);  // TikTok
[[nodiscard]] bool is_social_site(const url::Url& address);       // Facebook

}  // namespace videodlg

namespace social {

// A post, reel or television-video page of the photo site (a profile page is not).
[[nodiscard]] bool is_instagram_post(const url::Url& address);

}  // namespace social
