#pragma once
// The pure rules of the Sounds page: its four events, the file name a row shows, and where its two
// buttons stand for the widths their captions need. Points.
#include <array>
#include <string>
#include <string_view>

namespace options {

// The events in the order of the `sounds` setting (English, translated where shown).
inline constexpr std::array<std::string_view, 4> kSoundEvents{
    "Download complete", "Download failed", "Queue processing started", "Queue processing stopped/finished"};

// The last part of a path, trailing separators ignored; empty for an empty path, a bare root, or
// a path ending in "..".
[[nodiscard]] std::string shown_file_name(std::string_view path);

struct SoundButtons {
  float browse_x = 0, browse_width = 0, play_x = 0, play_width = 0;
  bool operator==(const SoundButtons&) const = default;
};
// "Browse..." grows evenly about x 106..179 between x 21 and 233 (at most 212 wide); "Play" about
// 241..314, at least 8 clear of "Browse...", never past x 404. `*_needs`: what each caption needs.
[[nodiscard]] SoundButtons sound_buttons(float browse_needs, float play_needs);

}  // namespace options
