#pragma once
// Whether the address of a new download leads to the playlist of a stream sent in pieces (HLS)
// rather than to a file: its answer's type says so (application/vnd.apple.mpegurl,
// application/x-mpegurl, audio/mpegurl, audio/x-mpegurl), or an address ending in ".m3u8" answers
// with a text that starts with the playlist's tag "#EXTM3U". Downloaded as a file, such an address
// gives the playlist's few lines of text; the video road (yt-dlp, ffmpeg) gives the stream.

#include <asio/awaitable.hpp>

#include <string_view>

#include "core/url.h"
#include "engine/probe.h"

namespace app {

// A Content-Type value (parameters and letter case aside) of an HLS playlist.
[[nodiscard]] bool is_stream_playlist_type(std::string_view content_type);
// The first bytes of a body (a byte-order mark and white space before the tag allowed) are an HLS
// playlist's; false until enough bytes came to tell.
[[nodiscard]] bool starts_as_stream_playlist(std::string_view first_bytes);
// An address whose path ends in ".m3u8" (any letter case).
[[nodiscard]] bool has_playlist_extension(const url::Url& address);

// The probe's open answer judged: by its type, else (for an address ending in ".m3u8") by the
// first bytes of its body, which are read from it; then the answer can't be read on from, and it
// is dropped (`kept` reset) unless it is a playlist. Runs on the probe's task.
asio::awaitable<bool> answer_is_stream_playlist(std::optional<download::KeptAnswer>& kept, const url::Url& asked);

}  // namespace app
