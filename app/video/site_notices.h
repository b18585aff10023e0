#pragma once
// The four social sites the social media window knows: each with its name, the notice shown for
// it (as it stands, untranslated), its brand colour and its platform number, and the site an
// address belongs to. Pure.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace videodlg {

enum class Platform : std::uint8_t { facebook = 0, instagram = 1, tiktok = 2, youtube = 3 };

struct SiteNotice {
  std::string_view name;
  std::string_view notice;
  std::array<std::uint8_t, 3> color;  // red, green, blue
  Platform platform;
};

// YouTube, TikTok, Facebook, Instagram: the order they are tried and shown in.
[[nodiscard]] const std::array<SiteNotice, 4>& site_notices();

// The row of the site the trimmed address belongs to; none for other sites, schemes other than
// http and https, and texts that are no address.
[[nodiscard]] const SiteNotice* site_notice(std::string_view text);

}  // namespace videodlg
