/*
 * Sorts addresses into video pages and gallery pages by host and path shape, without any network
 * access. An address is first broken into a normalized host, its path segments and its decoded
 * query; each classifier then walks a list of host rules that test segment counts, fixed words or
 * query values. Hosts without a rule are refused. A separate function turns one site's player
 * links into ordinary video page addresses and hands back any other text as it came.
 */
#include "tools/servers/page_addresses.h"

#include "core/ascii.h"
#include "core/url.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace servers {
namespace {

struct Page {
  std::string host;
  std::string path;
  // The non-empty pieces of the path, in order and still percent-encoded, whereas the query names
  // and values below are decoded.
  std::vector<std::string> seg;
  std::vector<std::pair<std::string, std::string>> query;

  [[nodiscard]] std::size_t n() const { return seg.size(); }
  // `i` must lie in 1..n(); there is no check, and 0 would wrap to a huge index. This is why the
  // rules test n() before they call s().
  [[nodiscard]] const std::string& s(std::size_t i) const { return seg[i - 1]; }  // 1-based
  // True if any pair of that name has a value, while first() returns the earliest pair even when
  // it is empty. For "v=&v=abc", has("v") is true and first("v") is "".
  [[nodiscard]] bool has(std::string_view name) const {
    return std::any_of(query.begin(), query.end(), [&](const auto& p) { return p.first == name && !p.second.empty(); });
  }
  [[nodiscard]] std::optional<std::string> first(std::string_view name) const {
    for (const auto& p : query) {
      if (p.first == name) return p.second;
    }
    return std::nullopt;
  }
};

std::optional<Page> page_of(const url::Url& address, bool drop_m) {
  if ((address.scheme() != "https" && address.scheme() != "http") || address.host().empty()) return std::nullopt;
  Page p;
  p.host = ascii::lower(address.host());
  if (p.host.starts_with("www.")) {
    p.host.erase(0, 4);
  } else if (drop_m && p.host.starts_with("m.")) {
    p.host.erase(0, 2);
  }
  p.path = std::string(address.path());
  std::string_view rest = p.path;
  while (!rest.empty()) {
    const auto slash = rest.find('/');
    const auto piece = rest.substr(0, slash);
    // Skipping empty pieces makes "/a//b/" the two segments "a" and "b", so doubled or trailing
    // slashes do not change the counts that the rules rely on.
    if (!piece.empty()) p.seg.emplace_back(piece);
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (const auto query = address.query()) {
    std::string_view q = *query;
    while (!q.empty()) {
      const auto amp = q.find('&');
      const auto pair = q.substr(0, amp);
      const auto eq = pair.find('=');
      if (!pair.empty()) {
        // The pair is split at its first "=" before decoding, so an encoded "=" or "&" stays
        // inside its value. "a&b=x=y" gives ("a", "") and ("b", "x=y").
        p.query.emplace_back(url::percent_decode(pair.substr(0, eq)),
                             eq == std::string_view::npos ? std::string() : url::percent_decode(pair.substr(eq + 1)));
      }
      if (amp == std::string_view::npos) break;
      q.remove_prefix(amp + 1);
    }
  }
  return p;
}

bool all_digits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool one_of(const std::string& s, std::initializer_list<std::string_view> list) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

}  // namespace

bool is_video_page(const url::Url& address) {
  const auto page = page_of(address, true);
  if (!page) return false;
  const Page& p = *page;
  const auto& h = p.host;
  if (h == "x.com" || h == "twitter.com") return p.n() >= 3 && p.s(2) == "status";
  if (h == "youtube.com" || h == "music.youtube.com" || h == "youtube-nocookie.com") {
    if (p.path == "/watch" && p.has("v")) return true;
    if (p.path == "/playlist" && p.has("list")) return true;
    return p.n() >= 2 && one_of(p.s(1), {"v", "live", "embed", "shorts"});
  }
  if (h == "youtu.be") return p.n() == 1;
  // The number may stand at any depth, so /123 and /channels/name/123 both match.
  if (h == "vimeo.com") return std::any_of(p.seg.begin(), p.seg.end(), all_digits);
  if (h == "player.vimeo.com") return p.n() >= 2 && p.s(1) == "video";
  if (h == "dailymotion.com") return p.n() >= 2 && p.s(1) == "video";
  if (h == "dai.ly") return p.n() == 1;
  if (h == "geo.dailymotion.com") return p.n() >= 1 && p.s(1) == "player" && p.has("video");
  if (h == "facebook.com") {
    if ((p.path == "/watch" || p.path == "/watch/") && p.has("v")) return true;
    return p.n() >= 2 && (p.s(2) == "videos" || p.s(1) == "reel");
  }
  if (h == "fb.watch") return p.n() == 1;
  if (h == "instagram.com") return p.n() >= 2 && one_of(p.s(1), {"p", "tv", "reel", "reels"});
  if (h == "tiktok.com") return p.n() == 3 && p.s(2) == "video";
  if (h == "reddit.com" || h == "old.reddit.com") return p.n() >= 4 && p.s(1) == "r" && p.s(3) == "comments";
  if (h == "v.redd.it") return p.n() == 1;
  if (h == "twitch.tv") return (p.n() == 2 && p.s(1) == "videos") || (p.n() == 3 && p.s(2) == "clip");
  if (h == "clips.twitch.tv") return p.n() == 1;
  if (h == "bilibili.com") return p.n() >= 2 && p.s(1) == "video";
  // Both signs are needed: "v4abc-title.html" passes, while "videos" starts with a "v" but has no
  // hyphen.
  if (h == "rumble.com") return p.n() >= 1 && p.s(1).starts_with('v') && p.s(1).find('-') != std::string::npos;
  if (h == "soundcloud.com") return p.n() == 2;
  return false;
}

bool is_gallery_page(const url::Url& address) {
  // Mobile hosts keep their "m." here, so "m.imgur.com" does not match the imgur.com rule.
  const auto page = page_of(address, false);
  if (!page) return false;
  const Page& p = *page;
  // An address that ends in an image extension is a single picture, not a gallery. This runs
  // before the host rules because some of them accept a whole subdomain. The lowercase copy makes
  // ".JPG" count as well.
  if (p.n() >= 1) {
    const std::string last = ascii::lower(p.seg.back());
    for (const char* ext : {".jpg", ".jpeg", ".png", ".gif", ".webp", ".avif", ".bmp", ".tif", ".tiff", ".svg"}) {
      if (last.ends_with(ext)) return false;
    }
  }
  const auto& h = p.host;
  if (h == "commons.wikimedia.org") return p.n() == 2 && p.s(1) == "wiki" && p.s(2).starts_with("Category:");
  if (h == "deviantart.com") return p.n() >= 2 && p.s(2) == "gallery";
  if (h.ends_with(".deviantart.com")) return true;
  if (h == "artstation.com") return p.n() == 1 || (p.n() == 2 && p.s(1) == "artwork");
  if (h == "flickr.com") return p.n() >= 2 && p.s(1) == "photos";
  if (h == "imgur.com") return p.n() == 2 && (p.s(1) == "a" || p.s(1) == "gallery");
  if (h == "pixiv.net") {
    // The last form allows one segment in front, as in /en/artworks/123, where "artworks" is the
    // second of three segments.
    return (p.n() >= 2 && p.s(1) == "users") || (p.n() == 2 && p.s(1) == "artworks") ||
           (p.n() >= 3 && (p.s(2) == "artworks" || p.s(2) == "users"));
  }
  if (h == "bsky.app") return p.n() >= 2 && p.s(1) == "profile";
  if (h == "pinterest.com") return p.n() == 2;
  if (h == "gelbooru.com") return p.has("tags");
  if (h == "danbooru.donmai.us" || h == "safebooru.donmai.us") return p.n() == 1 && p.s(1) == "posts" && p.has("tags");
  if (h.ends_with(".tumblr.com")) return true;
  return false;
}

std::string canonical_video_address(std::string_view text) {
  const auto address = url::Url::parse(text);
  if (!address) return std::string(text);
  if (ascii::lower(address->host()) != "geo.dailymotion.com" || !address->path().starts_with("/player")) {
    return std::string(text);
  }
  const auto page = page_of(*address, false);
  const auto video = page ? page->first("video") : std::nullopt;
  // The id has been percent-decoded and is pasted into a path without encoding, so a "/" or "?" in
  // it would change the address. Anything but ASCII letters and digits leaves the text alone. A
  // player link with video=x8abc becomes /video/x8abc, a form is_video_page accepts.
  if (!video || video->empty() ||
      !std::all_of(video->begin(), video->end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
      })) {
    return std::string(text);
  }
  return "https://www.dailymotion.com/video/" + *video;
}

}  // namespace servers
