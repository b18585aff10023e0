/*
 * Computes a row's file name and the places of the two buttons from the arguments alone; the left
 * button is settled first, because the right one's room begins 8 points after it.
 */
#include "windows/options/sound_rows.h"

#include <algorithm>
#include <cmath>

namespace options {

std::string shown_file_name(std::string_view path) {
  while (path.size() > 1 && path.ends_with('/')) path.remove_suffix(1);
  // The loop keeps the last character, so "///" arrives here as "/", while "/a/b//" arrives as
  // "/a/b" and gives "b".
  if (path.empty() || path == "/") return {};
  const std::size_t slash = path.rfind('/');
  const std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (last == "..") return {};
  return std::string(last);
}

SoundButtons sound_buttons(float browse_needs, float play_needs) {
  constexpr float kNominal = 73;
  SoundButtons out;
  out.browse_width = std::clamp(browse_needs, kNominal, 212.0f);
  // A need of 100 gives floor(92.5) = 92, so "Play" may begin at 200 and a 73 wide one keeps its
  // place at 241.
  out.browse_x = std::clamp(std::floor(106 + (kNominal - out.browse_width) / 2), 21.0f, 233 - out.browse_width);
  const float play_left = out.browse_x + out.browse_width + 8;
  // play_left is at most 233 + 8 = 241, which leaves "Play" at least 163 points; so the clamp's
  // lower bound stays below its upper one.
  out.play_width = std::clamp(play_needs, kNominal, 404 - play_left);
  out.play_x = std::clamp(std::floor(241 + (kNominal - out.play_width) / 2), play_left, 404 - out.play_width);
  return out;
}

}  // namespace options
