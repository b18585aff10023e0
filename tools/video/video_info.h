#pragma once
// What is at a video page address, as yt-dlp answers a JSON look-up: one video (its title, length,
// formats, subtitle and caption languages) or a list of videos. Answers for single videos are kept
// ten minutes, so that the download that usually follows hands yt-dlp the same answer.

#include "tools/process/tool_commands.h"
#include "tools/process/tool_error.h"
#include "tools/video/answer_records.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace video {

struct FormatInfo {
  std::string format_id;
  std::string ext;  // empty when not answered
  std::optional<std::uint32_t> height;
  std::optional<double> fps;
  std::optional<double> tbr;          // kilobits per second
  std::optional<std::uint64_t> size;  // exact, else approximate
  bool has_video = true;                // unknown codecs count as picture and sound
  bool has_audio = true;
};

struct SubtitleTrack {
  std::string code;
  std::string name;
  bool operator==(const SubtitleTrack&) const = default;
};

struct VideoInfo {
  std::string title;  // "video" when the answer has none
  std::optional<double> duration;
  std::vector<FormatInfo> formats;
  std::vector<SubtitleTrack> subtitles;
  std::vector<SubtitleTrack> automatic_captions;
  std::optional<std::string> language;
  std::optional<std::string> thumbnail;
  bool direct = false;
};

struct ListAnswer {
  std::optional<std::uint64_t> count;
  std::string title;  // trimmed; "playlist" when blank
};

using ProbeAnswer = std::variant<VideoInfo, ListAnswer>;

inline constexpr std::chrono::seconds kProbeLimit{90};

// Runs yt-dlp -J on the page (first playlist item only) and reads its answer.
[[nodiscard]] std::expected<ProbeAnswer, proc::ToolError> probe_address(const std::filesystem::path& ytdlp,
                                                                        const std::string& address,
                                                                        const proc::PageRequest& request);
// As probe_address; a list is the failure "the address is a list of videos ({title})".
[[nodiscard]] std::expected<VideoInfo, proc::ToolError> probe_single_video(const std::filesystem::path& ytdlp,
                                                                           const std::string& address,
                                                                           const proc::PageRequest& request);

[[nodiscard]] std::optional<ProbeAnswer> parse_kind(std::string_view text);
[[nodiscard]] std::optional<VideoInfo> parse_video_info(std::string_view text);
// Sorted by display name (lower-cased), live chat and empty languages left out.
[[nodiscard]] std::vector<SubtitleTrack> track_languages(const std::optional<LanguageMap>& map);

// The address in its normalised form, or the text itself when it does not parse.
[[nodiscard]] std::string probe_cache_key(std::string_view address);
// The answer of a look-up of this address at most 599 whole seconds old.
[[nodiscard]] std::optional<std::string> cached_probe_answer(std::string_view address);
// For tests: keeps `answer` as if looked up `age` ago.
void remember_probe_answer(std::string_view address, std::string answer, std::chrono::seconds age);

// True when the trimmed title is the stem of the address's last path segment.
[[nodiscard]] bool title_is_file_name(std::string_view title, std::string_view address);

}  // namespace video
