#pragma once
// The state of the "Download a gallery" window while it is open: the page address, whether
// gallery-dl is installed (looked up once), its check of the address on a thread of its own (the
// answer kept with the address it was given), the folder, "Files at most" and the error line;
// and the request a confirmed window hands the App. UI thread unless noted.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "app/adding/file_info_form.h"
#include "app/helpers/helpers_panel.h"
#include "app/video/tool_install.h"
#include "core/url.h"
#include "tools/registry/registry.h"

namespace gallerydlg {

// Where the address check leaves its answer: yes or no, or the error's text. Any thread.
class CheckSlot {
 public:
  void put(std::expected<bool, std::string> answer);
  [[nodiscard]] std::optional<std::expected<bool, std::string>> take();

 private:
  std::mutex mutex_;
  std::optional<std::expected<bool, std::string>> answer_;
};

struct GalleryDialogState {
  std::string address;
  std::string folder;
  std::string limit_text;  // "Files at most": ASCII digits only
  std::optional<std::pair<std::string, bool>> check_answer;  // the address asked about, and the answer
  std::optional<std::string> error;
  std::optional<app::CreateFolderDialog> folder_prompt;
  std::optional<app::HelpersWindow> helper_panel;  // the Helpers window while it is open
  std::optional<std::optional<tools::Installed>> installed;  // unset: not looked up yet
  std::shared_ptr<videodlg::InstallSlot> install_job;  // while gallery-dl is installed
  bool install_requested = false;                         // Install pressed in the last frame
  std::shared_ptr<CheckSlot> check_job;
  std::string check_address;  // the trimmed address the running check was given
  std::optional<bool> start_now;
  bool confirmed = false;  // Download Now or Later pressed, the folder not asked about yet
  bool focus_given = false;
};

struct GalleryRequest {
  std::optional<std::uint64_t> limit;  // none: every file
  url::Url url{};
  std::filesystem::path target;  // the folder made absolute, with `name`
  std::string name;
  bool start_now = true;
};

[[nodiscard]] GalleryDialogState new_gallery_dialog(const std::filesystem::path& folder, std::string address);

// The trimmed address when it parses with the scheme http or https.
[[nodiscard]] std::optional<url::Url> checkable_address(const GalleryDialogState& state);

// Once a frame before the window is drawn: a finished install taken in (gallery-dl looked up
// again, a failure on the error line), gallery-dl looked up when unknown, a finished check's
// answer taken (an error goes to the error line), and a check started for an address that
// qualifies and has no answer yet. `wake` is called on the check's thread once it answered.
void gallery_step(GalleryDialogState& state, const std::function<void()>& wake);

[[nodiscard]] bool check_running(const GalleryDialogState& state);
// gallery-dl said yes for the address as it stands, and nothing runs.
[[nodiscard]] bool install_running(const GalleryDialogState& state);
[[nodiscard]] bool gallery_ready(const GalleryDialogState& state);

// "Files at most" read: none when empty, zero or too large.
[[nodiscard]] std::optional<std::uint64_t> file_limit(std::string_view text);
// The confirmed window's request; none when the address no longer parses.
[[nodiscard]] std::optional<GalleryRequest> gallery_request(const GalleryDialogState& state);

}  // namespace gallerydlg
