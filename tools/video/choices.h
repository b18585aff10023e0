#pragma once
// The short list a user picks from instead of yt-dlp's whole format list: one row per picture
// height, the formats of unknown height, the original sound and, with ffmpeg, sound converted to
// MP3, Opus or FLAC; the subtitle languages offered; and the small tests on a row and on a
// conversion code ("mp3:0", "mp3:320", "opus:", "flac:").

#include "tools/video/video_info.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace video {

struct FormatChoice {
  std::optional<std::uint64_t> size;
  std::string label;     // English
  std::string selector;  // a yt-dlp format selector or a conversion code
  std::string ext;
  bool operator==(const FormatChoice&) const = default;
};

struct SubtitleRow {
  std::string code;
  std::string name;
  bool automatic = false;
  bool operator==(const SubtitleRow&) const = default;
};

struct AudioConversion {
  std::string codec;                 // "mp3", "opus" or "flac"
  std::optional<std::string> quality;  // MP3 only: "0" or "320K"...
  bool operator==(const AudioConversion&) const = default;
};

[[nodiscard]] std::vector<FormatChoice> format_choices(const VideoInfo& info, bool has_ffmpeg);
// The uploader's subtitles, then the automatic captions in the video's own language, the
// interface's language, English, or marked "-orig" (less those the uploader already gives).
[[nodiscard]] std::vector<SubtitleRow> subtitle_languages(const VideoInfo& info, std::string_view ui_language);

[[nodiscard]] bool is_audio_ext(std::string_view ext);
[[nodiscard]] bool is_audio_choice(const FormatChoice& choice);
[[nodiscard]] bool can_hold_subtitles(const FormatChoice& choice);
[[nodiscard]] bool best_needs_merge(const VideoInfo& info);
[[nodiscard]] std::optional<std::string> mp3_quality(std::string_view selector);
[[nodiscard]] std::optional<AudioConversion> audio_conversion(std::string_view selector);
// "m:ss" below an hour, else "h:mm:ss", from the seconds rounded (negative as 0).
[[nodiscard]] std::string format_duration(double seconds);

}  // namespace video
