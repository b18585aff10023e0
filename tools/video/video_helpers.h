#pragma once
// Small services the video downloads take from the tools library: the JavaScript runtime
// arguments of yt-dlp runs, the test for a direct file link whose formats carry no size, and the
// pick of the subtitle files yt-dlp wrote beside a video.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace tools {

// Found once per process for each answer of proc::other_js_runtimes_allowed(): empty, or
// "--js-runtimes" and "<kind>:<program>".
[[nodiscard]] std::vector<std::string> js_runtime_arguments();
// Yes for a direct link (`direct`) none of whose formats has a size (no formats included).
[[nodiscard]] bool needs_direct_file_size(bool direct, std::span<const std::optional<std::uint64_t>> format_sizes);
// The file name begins with `prefix` and its extension is srt, vtt, ass or ttml (any case).
[[nodiscard]] bool is_subtitle_file(std::string_view prefix, const std::filesystem::path& path);
// One entry of the listing of the video's folder: its path when it is a subtitle file of the
// video (a regular file, not the video itself), else nothing; an unreadable entry gives nothing.
[[nodiscard]] std::optional<std::filesystem::path> pick_subtitle_file(
    const std::filesystem::path& video, std::string_view prefix, const std::filesystem::directory_entry* entry,
    std::error_code entry_error);

}  // namespace tools
