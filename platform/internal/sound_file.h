#pragma once
// A sound file opened for playing: a wave file (read whole by SDL) or an Ogg Vorbis file (its
// headers read at once, its samples decoded later by libvorbisfile). Opening is cheap enough for
// the UI thread and tells a file that can't be played apart before anything is started; the
// samples are decoded on the worker that plays them.

#include <SDL.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace sound {

class SoundFile {
 public:
  // The file at `path`, or a text naming the file and saying why it can't be played.
  [[nodiscard]] static std::expected<SoundFile, std::string> open(const std::filesystem::path& path);

  // The samples' rate, sample format and channel count (callback and size fields unset).
  [[nodiscard]] const SDL_AudioSpec& format() const { return format_; }

  // Every sample, interleaved, in format(). A stretch of an Ogg file that can't be decoded is
  // skipped; the rest still plays.
  [[nodiscard]] std::vector<std::uint8_t> samples();

 private:
  struct Source;
  SoundFile(SDL_AudioSpec format, std::shared_ptr<Source> source);

  SDL_AudioSpec format_{};
  std::shared_ptr<Source> source_;
};

}  // namespace sound
