#include "core/video_platforms.h"

#include <initializer_list>

#include "core/ascii.h"

namespace videodlg {
namespace {

bool any_domain(const url::Url& address, std::initializer_list<std::string_view> domains) {
  for (std::string_view d : domains) {
    if (host_is_domain(address, d)) return true;
  }
  return false;
}

}  // namespace

bool host_is_domain(const url::Url& address, std::string_view domain) {
  std::string_view host = address.host();
  if (host.empty()) return false;
  while (host.ends_with('.')) host.remove_suffix(1);
  const std::string lower = ascii::lower(host);
  if (lower == domain) return true;
  return lower.size() > domain.size() && std::string_view(lower).ends_with(domain) &&
         lower[lower.size() - domain.size() - 1] == '.';
}

bool is_video_site(const url::Url& a) { return any_domain(a, {"youtube.com", "youtu.be", "youtube-nocookie.com", "m.youtube.com"}); }
bool is_short_video_site(const url::Url& a) { return any_domain(a, {"tiktok.com", "vm.tiktok.com", "vt.tiktok.com", "m.tiktok.com"}); }
bool is_social_site(const url::Url& a) {
  return any_domain(a, {"facebook.com", "fb.watch", "fb.com", "m.facebook.com", "web.facebook.com"});
}

}  // namespace videodlg

namespace social {

bool is_instagram_post(const url::Url& address) {
  bool site = false;
  for (const std::string_view host : {"instagram.com", "instagr.am", "m.instagram.com"}) {
    site = site || videodlg::host_is_domain(address, host);
  }
  if (!site) return false;
  const std::string path = ascii::lower(address.path());
  return path.starts_with("/p/") || path.starts_with("/reel/") || path.starts_with("/tv/");
}

}  // namespace social
