/*
 * Drives the gallery window's state frame by frame: gallery_step collects what background work
 * left in its slots, then starts an address check if one is due, and gallery_ready and
 * gallery_request read the result. The address can be edited while a check runs, so an answer is
 * stored with the address it was asked about and counts only while the trimmed text still equals
 * it.
 */
#include "app/gallery/gallery_dialog.h"

#include <charconv>
#include <thread>

#include "app/adding/file_info_ops.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "core/white_space.h"
#include "tools/gallery/gallery_job.h"
#include "tools/process/tool_error.h"

namespace gallerydlg {

void CheckSlot::put(std::expected<bool, std::string> answer) {
  const std::lock_guard lock(mutex_);
  answer_ = std::move(answer);
}

std::optional<std::expected<bool, std::string>> CheckSlot::take() {
  const std::lock_guard lock(mutex_);
  // The exchange empties the slot, so an answer is handed out once; moving from the optional alone
  // would leave it engaged.
  return std::exchange(answer_, std::nullopt);
}

GalleryDialogState new_gallery_dialog(const std::filesystem::path& folder, std::string address) {
  return GalleryDialogState{.address = std::move(address), .folder = app::profile_relative_text(folder)};
}

std::optional<url::Url> checkable_address(const GalleryDialogState& state) {
  auto parsed = url::Url::parse(white_space::trim(state.address));
  if (!parsed || (parsed->scheme() != "http" && parsed->scheme() != "https")) return std::nullopt;
  return std::move(*parsed);
}

bool check_running(const GalleryDialogState& state) { return state.check_job != nullptr; }

bool install_running(const GalleryDialogState& state) { return state.install_job != nullptr; }

void gallery_step(GalleryDialogState& state, const std::function<void()>& wake) {
  if (state.install_job) {
    if (auto answer = state.install_job->take()) {
      state.install_job.reset();
      // Cleared after a failed install too, so the lookup below runs again in this same step.
      state.installed.reset();
      if (!*answer) {
        state.error = intl::fill_placeholders(i18n::tr("{what} could not be installed: {error}"),
                                              {{"what", "gallery-dl"}, {"error", answer->error()}});
      }
    }
  }
  if (!state.installed) {
    const auto tools = tools::tools_folder();
    // The outer optional is set even when nothing is found, which stops the lookup from repeating
    // each frame and lets the code below dereference it.
    state.installed = tools ? tools::installed_gallery_dl(*tools) : std::nullopt;
  }
  if (state.check_job) {
    if (auto answer = state.check_job->take()) {
      if (*answer) {
        // Paired with the address the check was given, not the present text: after an edit
        // meanwhile, the comparison below fails and a new check can start in this step.
        state.check_answer = std::pair{state.check_address, **answer};
      } else {
        state.error = std::move(answer->error());
      }
      state.check_job.reset();
    }
  }
  const std::string trimmed(white_space::trim(state.address));
  // A failed check is not tried again for the same address: an edit asks again.
  const bool failed_here = state.error && state.check_address == trimmed;
  if (!*state.installed || state.check_job || !checkable_address(state) || failed_here) return;
  // A "no" counts as an answer too and is not asked for again.
  if (state.check_answer && state.check_answer->first == trimmed) return;
  state.check_job = std::make_shared<CheckSlot>();
  state.check_address = trimmed;
  state.error.reset();
  // The detached thread may outlive the window's state, so it holds copies and a share of the
  // slot, never a reference to `state`.
  std::thread([slot = state.check_job, program = **state.installed, trimmed, wake] {
    auto answer = gallery::supports_address(program, trimmed);
    if (answer) {
      slot->put(*answer);
    } else {
      slot->put(std::unexpected(proc::describe(answer.error())));
    }
    // After the put, so that the frame this wakes finds the answer.
    if (wake) wake();
  }).detach();
}

bool gallery_ready(const GalleryDialogState& state) {
  return !state.check_job && !state.install_job && state.check_answer && state.check_answer->second &&
         state.check_answer->first == white_space::trim(state.address);
}

std::optional<std::uint64_t> file_limit(std::string_view text) {
  text = white_space::trim(text);
  std::uint64_t value = 0;
  const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "12a" stops at the "a" and gives none, as does "-5", while
  // "007" gives 7. gallery_request passes none on as no limit.
  if (text.empty() || error != std::errc() || at != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

std::optional<GalleryRequest> gallery_request(const GalleryDialogState& state) {
  auto address = url::Url::parse(white_space::trim(state.address));
  if (!address) return std::nullopt;
  GalleryRequest r;
  r.name = gallery::folder_name_for(*address);
  r.target = app::absolute_folder_path(state.folder) / r.name;
  r.limit = file_limit(state.limit_text);
  r.start_now = state.start_now.value_or(true);
  // Moved last, since the folder name above is made from the address.
  r.url = std::move(*address);
  return r;
}

}  // namespace gallerydlg
