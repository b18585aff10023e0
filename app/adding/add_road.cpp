#include "app/adding/add_road.h"
#include "app/slots/window_slots.h"

#include <algorithm>

#include "app/adding/early_start.h"
#include "app/adding/file_info_ops.h"
#include "app/adding/overwrite_duplicate.h"
#include "app/adding/typed_address.h"
#include "app/intake/intake_links.h"
#include "app/intake/intake_torrent.h"
#include "app/intake/intake_url.h"
#include "app/jobs/jobs.h"
#include "app/list/list_ops.h"
#include "app/queues/queue_pick.h"
#include "process/process_values.h"
#include "app/torrent/torrent_list_entry.h"
#include "tools/servers/page_addresses.h"
#include "core/video_platforms.h"
#include "core/white_space.h"
#include "engine/probe.h"
#include "engine/sites/response_inspect.h"
#include "store/category_model.h"

namespace app {
namespace {

namespace fs = std::filesystem;
constexpr std::size_t kRecentTexts = 20;

// Into the file-information window (or its waiting line) with the login typed for it.
void file_info_with_login(App& app, PendingAdd add) {
  const bool was_open = app.slots->file_info.has_value();
  // The user is at the window already: it is not brought forward over the new one.
  const bool raise = app.slots->main_window_raise;
  open_file_info(app, add.address, add.hand_off, add.source, add.overwrites);
  app.slots->main_window_raise = raise;
  if (!add.login) return;
  if (was_open) {
    app.pending_adds.back().login = std::move(add.login);
  } else if (app.slots->file_info) {
    app.slots->file_info->login = std::move(add.login);
  }
}

bool paths_equal(const fs::path& a, const fs::path& b) { return a.lexically_normal() == b.lexically_normal(); }

std::optional<settings::Login> typed_login(const std::optional<std::pair<std::string, std::string>>& login) {
  if (!login) return std::nullopt;
  return settings::Login{.user = login->first, .password = login->second};
}

}  // namespace

void push_recent_text(std::vector<std::string>& list, std::string_view text) {
  const std::string entry(white_space::trim(text));
  if (entry.empty()) return;
  std::erase(list, entry);
  list.insert(list.begin(), entry);
  if (list.size() > kRecentTexts) list.resize(kRecentTexts);
}

AddUrlWindow new_add_url_dialog(const std::optional<std::string>& clipboard, std::vector<std::string> history) {
  AddUrlWindow window{.history = std::move(history)};
  if (!clipboard) return window;
  const std::string_view text = white_space::trim(*clipboard);
  if (!one_word(text)) return window;  // a copied list of links is no address
  // Taken as it stands, not as a typed address: a host name without a scheme stays out.
  const bool magnet = text.size() >= 7 && (text.substr(0, 7) == "magnet:" || text.substr(0, 7) == "MAGNET:");
  const auto parsed = magnet ? url::Url::magnet(text) : url::Url::parse(text);
  if (parsed && addable_address(*parsed)) window.address = std::string(text);
  return window;
}

void open_add_url(App& app, const std::optional<std::string>& clipboard) {
  if (app.slots->add_url_dialog) return;
  app.slots->add_url_dialog = new_add_url_dialog(process::offscreen() ? std::nullopt : clipboard, app.settings.url_history);
}

void take_added_address(App& app, AddedAddress added) {
  const url::Url& address = added.address;
  push_recent_text(app.settings.url_history, address.href());
  app.dirty = true;
  if (address.scheme() == "magnet") {
    intake_torrent(app, address.href(), std::nullopt);
    return;
  }
  if (torrents::looks_like_torrent_file(address, std::nullopt, std::nullopt)) {
    intake_torrent(app, address.href(), intake_url(app, address, typed_login(added.login), ipc::LaunchRequest{}, false));
    return;
  }
  if (videodlg::is_video_site(address)) {
    const auto folder = model::category_folder_with_edits(settings::BuiltinCategory::video, app.default_folder,
                                                          app.settings.category_dirs);
    app.slots->video_dialog = VideoWindow{.folder = folder, .page = address.href(), .hand_off = {}};
    return;
  }
  if (servers::is_gallery_page(address)) {
    const auto folder = model::category_folder_with_edits(settings::BuiltinCategory::general, app.default_folder,
                                                          app.settings.category_dirs);
    app.slots->gallery_dialog = gallerydlg::new_gallery_dialog(folder, address.href());
    return;
  }
  PendingAdd add{.address = address, .hand_off = {}, .login = std::move(added.login)};
  const auto pass = check_duplicate(app, address, add.hand_off, add);
  if (!pass) return;
  add.overwrites = pass->overwrites;
  file_info_with_login(app, std::move(add));
}

void answer_duplicate(App& app, const DuplicatePrompt& prompt, std::uint8_t choice) {
  if (choice == 3) {
    show_existing_download(app, prompt.existing_id);
    return;
  }
  // "Overwrite": the listed download stays until the new one is accepted (a Cancel keeps it).
  const std::uint64_t overwrites = choice == 2 ? prompt.existing_id : 0;
  if (prompt.add) {
    PendingAdd add = *prompt.add;
    add.overwrites = overwrites;
    file_info_with_login(app, std::move(add));
    return;
  }
  // The whole hand-off once more, its duplicate check settled.
  app.in_intake = true;
  app.intake_overwrites = overwrites;
  (void)intake_links(app, prompt.hand_off, HandOffOrigin::outside, prompt.source);
  app.in_intake = false;
  app.intake_overwrites = 0;
}

void finish_file_info(App& app, FileInfoWindow window, std::optional<FileInfoChoice> accepted) {
  if (!accepted || !window.form) {
    if (window.started_id) finish_started(app, window, std::nullopt);
    return;
  }
  const FileInfoForm& form = *window.form;
  const fs::path target = file_info_target(window);
  push_recent_text(app.settings.folder_history, target.parent_path().string());
  if (const auto remembered = remembered_folder(window)) {
    const fs::path current = model::category_folder_with_edits(remembered->first, app.default_folder,
                                                               app.settings.category_dirs);
    if (!paths_equal(remembered->second, current)) set_category_folder(app, remembered->first, remembered->second);
  }
  if (window.started_id) {
    finish_started(app, window, accepted);
    return;
  }
  const ipc::LaunchRequest& hand_off = window.request.hand_off;
  const bool from_browser = hand_off.referer.has_value() || hand_off.cookies.has_value();
  const bool probed = form.outcome && form.outcome->has_value();
  const std::uint64_t id =
      add_item(app, AddRequest{.address = window.request.address,
                               .target = target,
                               .category = window.category,
                               .description = window.description,
                               .size = probed ? (*form.outcome)->size : std::nullopt,
                               .login = window.login,
                               .hand_off = hand_off,
                               .source = from_browser ? "from the browser" : window.request.source});
  ListEntry* entry = find_entry(app, id);
  entry->item.name_from_url = !window.save_as_changed && !probed;
  entry->item.direct = window.direct;
  select_only(app, id);
  settle_overwrite(app, id, window.request.overwrites, !window.save_as_changed);
  if (*accepted == FileInfoChoice::start) {
    if (probed && (*form.outcome)->kept) app.pending_states[id] = (*form.outcome)->kept;
    start_download(app, id, true);
  } else {
    download_later(app, std::span<const std::uint64_t>(&id, 1), false);
  }
  app.dirty = true;
}

bool playlist_to_video_window(App& app) {
  if (!app.slots->file_info || !app.slots->file_info->form) return false;
  const FileInfoForm& form = *app.slots->file_info->form;
  if (!form.outcome || !form.outcome->has_value() || !(*form.outcome)->stream_playlist) return false;
  FileInfoWindow closed = std::move(*app.slots->file_info);
  app.slots->file_info.reset();
  std::string page = closed.request.address.href();
  ipc::LaunchRequest hand_off = closed.request.hand_off;
  // As Cancel: a download the window started early goes with its files.
  finish_file_info(app, std::move(closed), std::nullopt);
  const auto folder = model::category_folder_with_edits(settings::BuiltinCategory::video, app.default_folder,
                                                        app.settings.category_dirs);
  app.slots->video_dialog = VideoWindow{.folder = folder, .page = std::move(page), .hand_off = std::move(hand_off)};
  app.slots->main_window_raise = true;
  return true;
}

void open_next_pending_add(App& app) {
  if (app.slots->file_info || app.pending_adds.empty()) return;
  PendingAdd next = std::move(app.pending_adds.front());
  app.pending_adds.pop_front();
  file_info_with_login(app, std::move(next));
}

}  // namespace app
