#pragma once
// The offer to fetch the video helpers (yt-dlp and ffmpeg) early in an installation's life: the
// window's state in the App, the record its download task shares with it, and what the window
// shows of that record. The downloads run as one task on the App's runtime, one program after
// the other, and go on when the window is closed. UI thread unless a comment says otherwise.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tools/install/sources.h"
#include "tools/update/tool_download.h"

namespace app {

struct App;

// What the download task tells the window, behind its lock. Written by the task, read by the window.
struct HelpersJob {
  struct Current {
    std::string name;
    std::size_t n = 0, total = 0;  // n counted from 1
  };
  mutable std::mutex mutex;
  std::vector<std::pair<std::string, std::string>> installed;  // (name, version), in finishing order
  std::optional<std::pair<std::string, std::string>> failed;   // (name, error text)
  std::optional<Current> current;
  bool done = false;
};

struct HelpersPrompt {
  std::optional<std::filesystem::path> tools_folder;
  // Both present once the downloads were started; new ones at each start.
  std::shared_ptr<tools_update::ToolProgress> progress;
  std::shared_ptr<HelpersJob> job;
  // The release services asked; the publishers' own unless a test points them elsewhere.
  tools_install::ReleaseSources sources{};
};

// The offer's status row: the text (translated, placeholders filled), its palette role and the
// bar's value. `fraction`: the current file's bytes done of its size, none when the size is not known.
struct HelpersStatus {
  enum class Tone : std::uint8_t { text, error, success };
  std::string text;
  Tone tone = Tone::text;
  double bar = 0;
};
[[nodiscard]] HelpersStatus helpers_status(const HelpersJob& job, std::optional<double> fraction);
// The current file's fraction from the counters: none while the size is unknown.
[[nodiscard]] std::optional<double> progress_fraction(const tools_update::ToolProgress& progress);

// Once per installation, after the language was asked and while its window is not on screen:
// `helpers_asked` is set, and the offer opens when the tools folder lacks yt-dlp or ffmpeg.
void offer_helpers(App& app);
// The programs of the two that are missing, yt-dlp first; a program the user registered counts.
[[nodiscard]] std::vector<std::string> missing_helpers(const std::filesystem::path& tools);
// Starts the task that downloads the missing programs; fresh job handles in the prompt.
void start_helper_downloads(App& app, HelpersPrompt& prompt);

}  // namespace app
