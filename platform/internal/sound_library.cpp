#include "platform/internal/sound_library.h"

#include "platform/shared_library.h"

#ifndef ZD_SDL2_SONAME
#error "ZD_SDL2_SONAME and ZD_VORBISFILE_SONAME name the libraries sounds are played with (set by the build)"
#endif

namespace sound {

const std::expected<SdlAudio, std::string>& sdl_audio() {
  // Never closed: SDL's audio thread may still run its code while the process exits.
  static const auto* const opened = new std::expected<SdlAudio, std::string>([]() -> std::expected<SdlAudio, std::string> {
    auto library = platform::SharedLibrary::open(ZD_SDL2_SONAME);
    if (!library) return std::unexpected(platform::display_library_error(library.error()));
    static const auto* const kept = new platform::SharedLibrary(std::move(*library));
    SdlAudio f{};
    platform::FunctionBinder bind(*kept);
    bind(f.init_sub_system, "SDL_InitSubSystem");
    bind(f.get_error, "SDL_GetError");
    bind(f.rw_from_file, "SDL_RWFromFile");
    bind(f.load_wav_rw, "SDL_LoadWAV_RW");
    bind(f.free_wav, "SDL_FreeWAV");
    bind(f.new_audio_stream, "SDL_NewAudioStream");
    bind(f.audio_stream_put, "SDL_AudioStreamPut");
    bind(f.audio_stream_flush, "SDL_AudioStreamFlush");
    bind(f.audio_stream_available, "SDL_AudioStreamAvailable");
    bind(f.audio_stream_get, "SDL_AudioStreamGet");
    bind(f.free_audio_stream, "SDL_FreeAudioStream");
    bind(f.open_audio_device, "SDL_OpenAudioDevice");
    bind(f.queue_audio, "SDL_QueueAudio");
    bind(f.pause_audio_device, "SDL_PauseAudioDevice");
    bind(f.get_queued_audio_size, "SDL_GetQueuedAudioSize");
    bind(f.close_audio_device, "SDL_CloseAudioDevice");
    if (bind.error()) return std::unexpected(platform::display_library_error(*bind.error()));
    return f;
  }());
  return *opened;
}

const std::expected<VorbisFile, std::string>& vorbis_file() {
  static const auto* const opened = new std::expected<VorbisFile, std::string>([]() -> std::expected<VorbisFile, std::string> {
    auto library = platform::SharedLibrary::open(ZD_VORBISFILE_SONAME);
    if (!library) return std::unexpected(platform::display_library_error(library.error()));
    static const auto* const kept = new platform::SharedLibrary(std::move(*library));
    VorbisFile f{};
    platform::FunctionBinder bind(*kept);
    bind(f.fopen, "ov_fopen");
    bind(f.info, "ov_info");
    bind(f.read, "ov_read");
    bind(f.clear, "ov_clear");
    if (bind.error()) return std::unexpected(platform::display_library_error(*bind.error()));
    return f;
  }());
  return *opened;
}

}  // namespace sound
