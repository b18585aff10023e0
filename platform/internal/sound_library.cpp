#include "platform/internal/sound_library.h"

#include "platform/shared_library.h"

#ifndef ZD_SDL2_SONAME
#error "ZD_SDL2_SONAME and ZD_VORBISFILE_SONAME name the libraries sounds are played with (set by the build)"
#endif

namespace sound {
namespace {

// The opened libraries, held here for the life of the process (and so reachable, not leaked).
const platform::SharedLibrary* g_sdl = nullptr;
const platform::SharedLibrary* g_vorbis = nullptr;

// `soname` opened for the life of the process (never closed: SDL's audio thread may still run its
// code while the process exits), kept in `held`, and the table `bind_all` fills from it.
template <class Table, class BindAll>
std::expected<Table, std::string> open_table(const char* soname, const platform::SharedLibrary*& held,
                                             BindAll bind_all) {
  auto library = platform::SharedLibrary::open(soname);
  if (!library) return std::unexpected(platform::display_library_error(library.error()));
  const auto* const kept = new platform::SharedLibrary(std::move(*library));
  held = kept;
  Table table{};
  platform::FunctionBinder bind(*kept);
  bind_all(table, bind);
  if (bind.error()) return std::unexpected(platform::display_library_error(*bind.error()));
  return table;
}

}  // namespace

const std::expected<SdlAudio, std::string>& sdl_audio() {
  static const auto* const opened =
      new std::expected<SdlAudio, std::string>(open_table<SdlAudio>(ZD_SDL2_SONAME, g_sdl, [](SdlAudio& f, auto& bind) {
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
      }));
  return *opened;
}

const std::expected<VorbisFile, std::string>& vorbis_file() {
  static const auto* const opened = new std::expected<VorbisFile, std::string>(
      open_table<VorbisFile>(ZD_VORBISFILE_SONAME, g_vorbis, [](VorbisFile& f, auto& bind) {
        bind(f.fopen, "ov_fopen");
        bind(f.info, "ov_info");
        bind(f.read, "ov_read");
        bind(f.clear, "ov_clear");
      }));
  return *opened;
}

}  // namespace sound
