#pragma once
// The audio functions of SDL and libvorbisfile, opened at run time the first time a sound plays:
// a program that never plays one (the service on a server, most of the time) does not load SDL
// and everything it brings (the X11, Wayland and sound-server libraries). In a program that has SDL
// loaded already (the window) the same library is found.

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <expected>
#include <string>

namespace sound {

struct SdlAudio {
  decltype(&SDL_InitSubSystem) init_sub_system;
  decltype(&SDL_GetError) get_error;
  decltype(&SDL_RWFromFile) rw_from_file;
  decltype(&SDL_LoadWAV_RW) load_wav_rw;
  decltype(&SDL_FreeWAV) free_wav;
  decltype(&SDL_NewAudioStream) new_audio_stream;
  decltype(&SDL_AudioStreamPut) audio_stream_put;
  decltype(&SDL_AudioStreamFlush) audio_stream_flush;
  decltype(&SDL_AudioStreamAvailable) audio_stream_available;
  decltype(&SDL_AudioStreamGet) audio_stream_get;
  decltype(&SDL_FreeAudioStream) free_audio_stream;
  decltype(&SDL_OpenAudioDevice) open_audio_device;
  decltype(&SDL_QueueAudio) queue_audio;
  decltype(&SDL_PauseAudioDevice) pause_audio_device;
  decltype(&SDL_GetQueuedAudioSize) get_queued_audio_size;
  decltype(&SDL_CloseAudioDevice) close_audio_device;
};

struct VorbisFile {
  decltype(&ov_fopen) fopen;
  decltype(&ov_info) info;
  decltype(&ov_read) read;
  decltype(&ov_clear) clear;
};

// Opened once for the life of the process (any thread; the first call opens); the loader's text
// when the library or one of its functions is missing.
[[nodiscard]] const std::expected<SdlAudio, std::string>& sdl_audio();
[[nodiscard]] const std::expected<VorbisFile, std::string>& vorbis_file();

}  // namespace sound
