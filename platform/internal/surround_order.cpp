#include "platform/internal/surround_order.h"

#include <array>
#include <cstddef>

namespace sound {
namespace {

// For each SDL channel, the Vorbis channel it takes (-1: silent), by the Vorbis channel count.
// SDL: 5.1 is FL FR FC LFE BL BR, 6.1 FL FR FC LFE BC SL SR, 7.1 FL FR FC LFE BL BR SL SR.
// Vorbis: 3 is L C R, 5 FL C FR RL RR, 5.1 FL C FR RL RR LFE, 6.1 FL C FR SL SR RC LFE,
// 7.1 FL C FR SL SR RL RR LFE.
constexpr std::array<std::array<int, 8>, 9> kSdlFromVorbis = {{
    {},
    {0},
    {0, 1},
    {0, 2, 1, -1, -1, -1},
    {0, 1, 2, 3},
    {0, 2, 1, -1, 3, 4},
    {0, 2, 1, 5, 3, 4},
    {0, 2, 1, 6, 5, 3, 4},
    {0, 2, 1, 7, 5, 6, 3, 4},
}};

}  // namespace

int sdl_channel_count(int vorbis_channels) {
  return vorbis_channels == 3 || vorbis_channels == 5 ? 6 : vorbis_channels;
}

std::vector<std::int16_t> in_sdl_order(std::span<const std::int16_t> frames, int vorbis_channels) {
  if (vorbis_channels <= 2 || vorbis_channels == 4 || vorbis_channels > 8) return {frames.begin(), frames.end()};
  const auto in = static_cast<std::size_t>(vorbis_channels);
  const auto out = static_cast<std::size_t>(sdl_channel_count(vorbis_channels));
  const auto& from = kSdlFromVorbis[in];
  std::vector<std::int16_t> ordered;
  ordered.reserve(frames.size() / in * out);
  for (std::size_t frame = 0; frame + in <= frames.size(); frame += in)
    for (std::size_t c = 0; c < out; ++c)
      ordered.push_back(from[c] < 0 ? std::int16_t{0} : frames[frame + static_cast<std::size_t>(from[c])]);
  return ordered;
}

}  // namespace sound
