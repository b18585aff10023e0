#pragma once
// The channel order of surround sounds: Ogg Vorbis files give theirs, SDL plays its own.
#include <cstdint>
#include <span>
#include <vector>

namespace sound {

// Ogg Vorbis and SDL order the channels of a surround sound differently (the front centre and the
// low-frequency channel sit elsewhere). The channel count SDL is given for a Vorbis file of
// `vorbis_channels`: the same, but 5.1 for three and five channels, which SDL lays out without a
// front centre.
[[nodiscard]] int sdl_channel_count(int vorbis_channels);
// Interleaved 16-bit frames of `vorbis_channels` channels in Vorbis order made into SDL's order
// for sdl_channel_count() channels, a channel the file lacks left silent. Pure.
[[nodiscard]] std::vector<std::int16_t> in_sdl_order(std::span<const std::int16_t> frames, int vorbis_channels);

}  // namespace sound
