#include "platform/internal/sound_file.h"

#include "platform/internal/sound_library.h"
#include "platform/internal/surround_order.h"

#include <array>
#include <cstring>
#include <fstream>
#include <utility>

namespace sound {

struct SoundFile::Source {
  // A wave file: SDL's buffer.
  std::uint8_t* wave = nullptr;
  std::uint32_t wave_length = 0;
  // An Ogg Vorbis file: the open decoder.
  bool ogg = false;
  int vorbis_channels = 0;
  OggVorbis_File vorbis{};

  Source() = default;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;
  ~Source() {
    if (wave != nullptr) sdl_audio()->free_wav(wave);
    if (ogg) vorbis_file()->clear(&vorbis);
  }
};

namespace {

enum class Kind { wave, ogg, other };

// What the file's first bytes say it holds: "RIFF" and "WAVE" open a wave file, "OggS" an Ogg
// stream.
Kind kind_of(const std::array<char, 12>& head, std::streamsize got) {
  if (got >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 && std::memcmp(head.data() + 8, "WAVE", 4) == 0)
    return Kind::wave;
  if (got >= 4 && std::memcmp(head.data(), "OggS", 4) == 0) return Kind::ogg;
  return Kind::other;
}

std::string quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

}  // namespace

SoundFile::SoundFile(SDL_AudioSpec format, std::shared_ptr<Source> source)
    : format_(format), source_(std::move(source)) {}

std::expected<SoundFile, std::string> SoundFile::open(const std::filesystem::path& path) {
  std::array<char, 12> head{};
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::unexpected("The sound file " + quoted(path) + " can't be opened.");
  in.read(head.data(), head.size());
  const Kind kind = kind_of(head, in.gcount());
  in.close();

  auto source = std::make_shared<Source>();
  SDL_AudioSpec format{};
  if (kind == Kind::wave) {
    const auto& sdl = sdl_audio();
    if (!sdl) return std::unexpected("The wave file " + quoted(path) + " can't be played: " + sdl.error());
    if (sdl->load_wav_rw(sdl->rw_from_file(path.c_str(), "rb"), 1, &format, &source->wave, &source->wave_length) ==
        nullptr)
      return std::unexpected("The wave file " + quoted(path) + " can't be played: " + sdl->get_error());
    return SoundFile(format, std::move(source));
  }
  if (kind == Kind::ogg) {
    const auto& vorbis = vorbis_file();
    if (!vorbis) return std::unexpected("The file " + quoted(path) + " can't be played: " + vorbis.error());
    if (vorbis->fopen(path.c_str(), &source->vorbis) != 0)
      return std::unexpected("The file " + quoted(path) + " is no Ogg Vorbis sound that can be played.");
    source->ogg = true;
    const vorbis_info* info = vorbis->info(&source->vorbis, -1);
    if (info == nullptr || info->channels < 1 || info->channels > 8 || info->rate <= 0)
      return std::unexpected("The file " + quoted(path) + " is no Ogg Vorbis sound that can be played.");
    format.freq = static_cast<int>(info->rate);
    format.format = AUDIO_S16SYS;
    format.channels = static_cast<std::uint8_t>(sdl_channel_count(info->channels));
    source->vorbis_channels = info->channels;
    return SoundFile(format, std::move(source));
  }
  return std::unexpected("The file " + quoted(path) + " is neither a wave nor an Ogg Vorbis sound.");
}

std::vector<std::uint8_t> SoundFile::samples() {
  if (!source_->ogg) return {source_->wave, source_->wave + source_->wave_length};
  std::vector<std::uint8_t> out;
  std::array<char, 16384> chunk{};
  const int big_endian = SDL_BYTEORDER == SDL_BIG_ENDIAN ? 1 : 0;
  const VorbisFile& vorbis = *vorbis_file();
  for (;;) {
    int link = 0;
    const long got = vorbis.read(&source_->vorbis, chunk.data(), static_cast<int>(chunk.size()), big_endian, 2, 1, &link);
    if (got == 0) break;           // the end of the file
    if (got == OV_HOLE) continue;  // a gap in the stream: the next packet still plays
    if (got < 0) break;            // a stream that can't be read on
    // A chained file whose later link has another rate or channel count ends where that link starts.
    const vorbis_info* info = vorbis.info(&source_->vorbis, link);
    if (info == nullptr || info->channels != source_->vorbis_channels || info->rate != format_.freq) break;
    out.insert(out.end(), chunk.data(), chunk.data() + got);
  }
  // Mono, stereo and four channels are in the same order in both.
  if (source_->vorbis_channels <= 2 || source_->vorbis_channels == 4) return out;
  std::vector<std::int16_t> frames(out.size() / 2);
  std::memcpy(frames.data(), out.data(), frames.size() * 2);
  const std::vector<std::int16_t> ordered = in_sdl_order(frames, source_->vorbis_channels);
  out.resize(ordered.size() * 2);
  std::memcpy(out.data(), ordered.data(), out.size());
  return out;
}

}  // namespace sound
