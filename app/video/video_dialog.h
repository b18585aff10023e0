#pragma once
// The state of the "Download video from a page" window while it is open: the page address, the
// running look-up of it with yt-dlp, the answer (one video with its format choices and subtitle
// languages, or a playlist listed entry by entry), the folder, file name and subtitle choice, and
// what the window's last frame decided. The window draws it; the look-up runs on a thread of its
// own and leaves its answer in a shared slot that a later frame takes. UI thread unless noted.

#include <cstdint>
#include <functional>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/adding/file_info_form.h"
#include "app/helpers/helpers_panel.h"
#include "settings/settings.h"
#include "app/video/playlist_part.h"
#include "app/video/tool_install.h"
#include "ipc/launch_request.h"
#include "tools/process/tool_commands.h"
#include "tools/video/choices.h"
#include "tools/video/video_info.h"

namespace videodlg {

enum class StartMode : std::uint8_t { now, later };

// Where a look-up worker leaves its answer: a video, a list, or the error's text. Any thread.
class LookupSlot {
 public:
  using Answer = std::variant<video::VideoInfo, video::ListAnswer, std::string>;
  void put(Answer answer);
  [[nodiscard]] std::optional<Answer> take();

 private:
  std::mutex mutex_;
  std::optional<Answer> answer_;
};

struct LookupContext {
  std::filesystem::path program;
  proc::PageRequest details{};
};

struct VideoLookup {
  video::VideoInfo info{};
  std::vector<video::FormatChoice> choices;
};

struct ToolsSeen {
  std::optional<std::filesystem::path> ytdlp;
  bool ffmpeg = false;
};

struct VideoDialog {
  ipc::LaunchRequest request{};
  std::string address;
  std::string handed_address;
  std::string folder;
  std::string file_name;
  std::string looked_up_address;
  std::optional<VideoLookup> lookup;
  std::size_t choice = 0;
  std::vector<video::SubtitleRow> subtitle_rows;
  std::size_t subtitle_choice = 0;
  settings::Subs subs{};
  bool embed_subs = false;
  std::optional<std::string> error_line;
  std::optional<ToolsSeen> tools;  // none: not read yet
  std::shared_ptr<LookupSlot> lookup_slot;
  std::optional<LookupContext> lookup_context;
  std::optional<PlaylistPart> playlist;
  bool focus_done = false;
  bool auto_lookup = false;
  std::optional<StartMode> pending_start;
  std::optional<tools::ToolKind> install_kind;          // the tool the window installs now
  std::shared_ptr<InstallSlot> install_slot;
  std::optional<tools::ToolKind> install_requested;     // Install pressed in the last frame
  StartMode start_mode = StartMode::now;
  std::optional<app::HelpersWindow> helper_panel;  // the Helpers window while it is open
  std::optional<app::CreateFolderDialog> folder_prompt;  // the open "Create folder" question
  bool confirmed = false;  // a download decided, the folder not asked about yet
};

// A dialog for the folder with the subtitle preference; `address` is the clipboard's text when it
// is an http or https address, else empty.
[[nodiscard]] VideoDialog blank_video_dialog(const std::filesystem::path& folder, std::string_view clipboard,
                                             const settings::Subs& subs);
// A dialog for a handed-over page, looked up as soon as yt-dlp is there.
[[nodiscard]] VideoDialog new_video_dialog(const std::filesystem::path& folder, std::string_view page,
                                           ipc::LaunchRequest request, const settings::Subs& subs);

// The trimmed text parses as an absolute http or https address.
[[nodiscard]] bool is_page_address(std::string_view text);
// Which tools are installed, read once (again after `tools` was reset).
const ToolsSeen& tools_seen(VideoDialog& dialog);
// The hand-off's browser details while the address is still the handed-over one, else none.
[[nodiscard]] proc::PageRequest page_request(const VideoDialog& dialog);

// Starts the look-up of the trimmed address on a thread of its own; `wake` is called on that thread
// once the answer is in the slot. Clears the previous answer and the error line.
void start_lookup(VideoDialog& dialog, std::function<void()> wake);
// Takes the look-up's answer when it has come: a video is stored, a list becomes the playlist
// part and its first page is listed, an error becomes the error line. `ui_language`: the code of
// the UI language, for the subtitle rows.
void take_lookup_answer(VideoDialog& dialog, std::string_view ui_language);
// Stores one video's answer: its format choices, the note for a page without any, the subtitle
// rows with the preference applied, and the file name of the first choice.
void apply_lookup_result(VideoDialog& dialog, video::VideoInfo info, std::string_view ui_language);
// Reads which tools are installed again and applies the kept answer again (choices that need
// ffmpeg appear or go); nothing more without an answer.
void apply_lookup_again(VideoDialog& dialog, std::string_view ui_language);
// The file name: the title made safe for a file name, a dot and the chosen format's extension.
void update_target_path(VideoDialog& dialog);

// The subtitle picker's items (English, translated by the caller) and which rows an item stands for.
struct SubtitleItems {
  std::vector<std::string> labels;  // translated
  bool all_uploaders = false;         // item 1 is "All the uploader's"
};
[[nodiscard]] SubtitleItems subtitle_items(const VideoDialog& dialog);
// The subtitles the download asks for, from the picker's item.
[[nodiscard]] settings::Subs chosen_subs(const VideoDialog& dialog, bool embed);

// The subtitle item the preference picks: 0 none, 1 all the uploader's (offered with two uploader
// tracks or more), then the rows; only the first language of the preference counts.
[[nodiscard]] std::size_t preferred_subtitle(const std::vector<video::SubtitleRow>& rows, const settings::Subs& subs);

// A quality preset for the whole of a playlist.
struct QualityPreset {
  std::string label;  // translated
  std::string selector;
  std::string ext;
};
[[nodiscard]] std::vector<QualityPreset> quality_choices(bool has_ffmpeg);
// The shown label of a format choice or preset ("Audio only ..." translated, else isolated).
[[nodiscard]] std::string format_label(std::string_view label);

}  // namespace videodlg
