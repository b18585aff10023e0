/*
 * Finds the notice row for a web address. site_notice trims and parses the text, runs one test per
 * site and uses the position of the first hit as the index into the table from site_notices.
 */
#include "app/video/site_notices.h"

#include "core/url.h"
#include "core/video_platforms.h"
#include "core/white_space.h"

namespace videodlg {

const std::array<SiteNotice, 4>& site_notices() {
  // The row order is tied to the tests in site_notice, so change both together. Platform's numbers
  // follow another order (youtube is 3 but row 0) and can't serve as an index. Being static, the
  // table keeps the returned pointers valid until the program ends.
  static const std::array<SiteNotice, 4> rows{{
      {"YouTube",
       "Download only videos you own or are allowed to download. Private, members-only, rented, paid and "
       "DRM-protected videos are not supported. YouTube's terms apply.",
       {0xFF, 0x00, 0x33},
       Platform::youtube},
      {"TikTok",
       "Download only public videos or videos you own. Private videos, login-walled posts and content protected by "
       "DRM are not supported. TikTok's terms apply.",
       {0x25, 0xF4, 0xEE},
       Platform::tiktok},
      {"Facebook",
       "Download only public videos or videos you own. Private posts, friends-only videos, groups that need a login "
       "and DRM-protected content are not supported. Facebook's terms apply.",
       {0x08, 0x66, 0xFF},
       Platform::facebook},
      {"Instagram",
       "Download only public posts or media you own. Private accounts, stories, login-only posts and DRM-protected "
       "media are not supported. Instagram's terms apply.",
       {0xE1, 0x30, 0x6C},
       Platform::instagram},
  }};
  return rows;
}

const SiteNotice* site_notice(std::string_view text) {
  const auto address = url::Url::parse(white_space::trim(text));
  if (!address || (address->scheme() != "http" && address->scheme() != "https") || address->host().empty()) {
    return nullptr;
  }
  // One result per row, in table order: a hit in the second test gives index 1, the TikTok row. If
  // two tests matched, the earlier row would win.
  const bool matches[] = {is_video_site(*address), is_short_video_site(*address), is_social_site(*address),
                          social::is_instagram_post(*address)};
  for (std::size_t i = 0; i < 4; ++i) {
    if (matches[i]) return &site_notices()[i];
  }
  return nullptr;
}

}  // namespace videodlg
