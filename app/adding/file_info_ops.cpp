/*
 * Keeps the file-information window's request, target and form in step as the user edits them and
 * as a background probe answers. Making the form, changing the route or accepting a new address
 * replaces the probe slot; the probe task fills that slot under its lock, and take_probe_outcome
 * empties it on a later frame. The target exists twice, as window.save_as and as the form's text,
 * and move_target writes both. Once save_as_changed is set, neither a server's file name nor an
 * edited address moves the target. Except for prepare_file_info, the functions that use the form
 * need it to exist already.
 */
#include "app/adding/file_info_ops.h"
#include "errors/error_texts.h"

#include <chrono>
#include <utility>

#include "app/adding/stream_playlist.h"
#include "app/adding/typed_address.h"
#include "app/debrid/debrid_state.h"
#include "debrid/routing_context.h"
#include "app/files/folder_check.h"
#include "app/jobs/server_record.h"
#include "app/list/action_targets.h"
#include "app/list/held_targets.h"
#include "app/intake/intake_url.h"
#include "app/step/logic_step.h"
#include "texts/address_text.h"
#include "texts/number_texts.h"
#include "core/runtime.h"
#include "core/white_space.h"
#include "engine/files/naming.h"
#include "engine/files/naming_disposition.h"
#include "engine/probe.h"
#include "engine/sites/response_inspect.h"
#include "ipc/data_folder.h"
#include "store/category_model.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The category_dirs passed here are the ones set_category_folder writes for built-in categories,
// so a folder remembered there is seen the next time a target is moved.
fs::path folder_of_category(const App& app, const settings::Category& category) {
  return model::category_folder_with_edits(category, app.default_folder, app.settings.category_dirs);
}

// The file name part of the Save As text (empty when it has none).
std::string file_name_of(const FileInfoForm& form) {
  return absolute_folder_path(form.save_as_text).filename().string();
}

// Save As moved into `folder` under `name`, made free; the download the window started early holds
// its own name, so moving back to it (the same folder picked again) keeps that name.
void move_target(const App& app, FileInfoWindow& window, const fs::path& folder, std::string_view name) {
  const ListEntry* started = window.started_id ? find_entry(app, *window.started_id) : nullptr;
  // The early download's own row is among the list entries, so its path has to be compared before
  // a free name is sought; otherwise the window's own file could count as taken and be numbered.
  if (started && same_path(started->item.dest, folder / name)) {
    window.save_as = started->item.dest;
  } else {
    window.save_as = naming::target_path(folder, name, held_by_rows(app));
  }
  window.form->save_as_text = profile_relative_text(window.save_as);
}

// Scheme, host and port must all match, so http and https addresses of one host differ. Two
// addresses without a host never match, which makes the caller drop the cookies and referer.
bool shares_origin(const url::Url& a, const url::Url& b) {
  if (a.host().empty() || b.host().empty()) return false;
  return a.scheme() == b.scheme() && a.host() == b.host() && a.port_or_default() == b.port_or_default();
}

std::optional<settings::Login> window_login(const FileInfoWindow& window) {
  if (!window.login) return std::nullopt;
  return settings::Login{.user = window.login->first, .password = window.login->second};
}

// The task owns its setup, address and slot, so it can outlive the window or a replaced slot; the
// runtime is held by reference and must outlast it. No lock is held across a co_await: the outcome
// is built first, and the slot is locked just to store it.
asio::awaitable<void> info_probe_task(rt::Runtime& runtime, RequestSetup setup, url::Url address,
                                      std::shared_ptr<InfoProbeSlot> slot, std::function<void()> wake) {
  auto info = co_await download::probe_for_info(runtime, std::move(setup.headers), address, setup.options);
  ProbeOutcome outcome;
  if (!info) {
    outcome = std::unexpected(errors::user_error_text(info.error()));
  } else {
    // Looks into the kept answer, so it has to run before that answer is moved into the
    // ProbeAnswer below.
    const bool playlist = co_await answer_is_stream_playlist(info->kept_answer, address);
    ProbeAnswer answer{.size = info->size,
                       .file_name = info->file_name,
                       .server_address = info->address.href(),
                       .stream_playlist = playlist};
    if (info->server && info->server->round_trip) answer.took = info->server->round_trip;
    if (info->server) answer.server = server_record_of(*info->server);
    if (info->kept_answer) answer.kept = std::make_shared<download::KeptAnswer>(std::move(*info->kept_answer));
    outcome = std::move(answer);
  }
  {
    std::lock_guard lock(slot->lock);
    slot->outcome = std::move(outcome);
  }
  // Called after the lock is released, so a frame that starts at once finds the outcome and does
  // not wait on the slot.
  if (wake) wake();
}

}  // namespace

fs::path absolute_folder_path(std::string_view typed) {
  fs::path path = model::absolute_folder_path(typed);
  // An empty text stands for the home folder itself, without a trailing separator.
  if (!path.has_filename() && path.has_parent_path() && path != path.root_path()) path = path.parent_path();
  return path;
}

// Compares component by component, not as text. With the home folder "/home/ann",
// "/home/ann/Downloads/a.zip" becomes "~/Downloads/a.zip", while "/home/anna/a.zip" stops at
// "anna" and is returned whole. Without a known home folder the path is also returned whole.
std::string profile_relative_text(const fs::path& path) {
  const auto home = ipc::profile_dir();
  if (home) {
    auto p = path.begin();
    auto h = home->begin();
    for (; h != home->end() && p != path.end(); ++h, ++p) {
      if (h->empty()) continue;  // a trailing separator of the home folder
      if (*h != *p) break;
    }
    const bool inside = h == home->end() || (std::next(h) == home->end() && h->empty());
    if (inside) {
      fs::path rest;
      for (; p != path.end(); ++p) rest /= *p;
      return rest.empty() ? std::string("~") : "~/" + rest.string();
    }
  }
  return path.string();
}

std::string grouped_size_text(std::uint64_t bytes) {
  std::string text = i18n::format_size(bytes);
  if (const auto space = text.find(' '); space != std::string::npos) text.insert(space, " ");
  return text;
}

// Does not look at window.direct: the label names the service that would take the address even
// while the window goes round it.
std::optional<std::string> file_info_service(const App& app, const FileInfoWindow& window) {
  if (!app.debrid) return std::nullopt;
  return debrid::service_label(debrid::routing_context(app.debrid->registry, app.settings), window.request.address);
}

void prepare_file_info(App& app, FileInfoWindow& window) {
  if (window.form) return;
  window.form = std::make_shared<FileInfoForm>();
  FileInfoForm& form = *window.form;
  form.service_label = file_info_service(app, window);
  form.address_text = i18n::readable_address(window.request.address);
  form.save_as_text = profile_relative_text(window.save_as);
  form.remember_folder = app.settings.change_folder_on_last;
  form.folder_history = app.settings.folder_history;
  const ipc::LaunchRequest& hand_off = window.request.hand_off;
  const std::string named = hand_off.name ? naming::sanitize_file_name(*hand_off.name) : std::string();
  // A name that is empty after sanitizing counts as no name, so the server is asked instead.
  if (named.empty()) {
    start_info_probe(app, window);
    return;
  }
  // The link named the file: what it said stands until the address changes.
  form.slot = std::make_shared<InfoProbeSlot>();
  // Setting the outcome directly makes take_probe_outcome return at once, so the target and
  // category the window came with stay as they are.
  ProbeAnswer answer{.size = hand_off.size, .file_name = named, .server_address = window.request.address.href()};
  answer.stream_playlist = hand_off.mime && is_stream_playlist_type(*hand_off.mime);
  // A final address that does not parse leaves the request's own address in place.
  if (hand_off.final_url)
    if (const auto final_address = url::Url::parse(*hand_off.final_url)) answer.server_address = final_address->href();
  form.outcome = std::move(answer);
}

void start_info_probe(App& app, FileInfoWindow& window) {
  FileInfoForm& form = *window.form;
  // An older task still holds its own slot and finishes into it unseen. Clearing the outcome as
  // well is what makes take_probe_outcome look at the new slot.
  form.slot = std::make_shared<InfoProbeSlot>();
  form.outcome.reset();
  form.service_label = file_info_service(app, window);
  // The failure goes through the slot like a probe's own, so the window handles both the same way.
  if (app.runtime == nullptr) {
    std::lock_guard lock(form.slot->lock);
    form.slot->outcome = ProbeOutcome(std::unexpected(std::string("no runtime to ask the server on")));
    return;
  }
  const ipc::LaunchRequest& hand_off = window.request.hand_off;
  RequestSetup setup = intake_url(app, window.request.address, window_login(window), hand_off, window.direct);
  if (!window.direct) setup.options.unlocker = app_debrid::unlocker_for(app, window.request.address);
  auto task = rt::spawn(*app.runtime,
                        info_probe_task(*app.runtime, std::move(setup), window.request.address, form.slot, app.wake));
  (void)task;  // ends with its outcome in the slot
  // Keeps frames coming while the probe runs; take_probe_outcome asks again each time it finds the
  // slot empty.
  request_repaint(app, 250ms);
}

void toggle_file_info_service(App& app, FileInfoWindow& window) {
  window.direct = !window.direct;
  start_info_probe(app, window);
}

void follow_file_info_service(App& app, FileInfoWindow& window) {
  FileInfoForm& form = *window.form;
  std::optional<std::string> now = file_info_service(app, window);
  if (now == form.service_label) return;
  if (window.direct) {
    form.service_label = std::move(now);
    return;
  }
  // The new probe also stores the new label, so the next frame compares equal and one change of
  // service starts one probe.
  start_info_probe(app, window);
}

void take_probe_outcome(App& app, FileInfoWindow& window) {
  FileInfoForm& form = *window.form;
  if (form.outcome || !form.slot) return;
  std::optional<ProbeOutcome> got;
  {
    std::lock_guard lock(form.slot->lock);
    // Taken out under the lock and handled after it, so the task never waits for the work on the
    // target.
    got = std::exchange(form.slot->outcome, std::nullopt);
  }
  if (!got) {
    request_repaint(app, 250ms);
    return;
  }
  // A failed probe or an unnamed file leaves category and target alone. The name is read here,
  // before the outcome is moved into the form.
  if (*got && !window.save_as_changed && !(*got)->file_name.empty()) {
    window.category = model::category_for_file((*got)->file_name);
    move_target(app, window, folder_of_category(app, window.category), (*got)->file_name);
  }
  form.outcome = std::move(*got);
}

// Runs on text that may be half typed: an address that fails to parse or is not supported just
// sets address_invalid, and the request keeps its last accepted address.
void file_info_address_edited(App& app, FileInfoWindow& window) {
  FileInfoForm& form = *window.form;
  auto parsed = parse_typed_address(form.address_text);
  if (!parsed || !download::is_supported_address(*parsed)) {
    form.address_invalid = true;
    return;
  }
  form.address_invalid = false;
  // Text that leads back to the accepted address clears the invalid mark without a new probe or
  // the loss of the hand-off's details.
  if (*parsed == window.request.address) return;
  ipc::LaunchRequest& hand_off = window.request.hand_off;
  if (!window.save_as_changed) {
    const std::string name = naming::sanitize_file_name(naming::name_from_url(std::nullopt, *parsed));
    window.category = model::category_for_file(name);
    move_target(app, window, folder_of_category(app, window.category), name);
  }
  if (!shares_origin(*parsed, window.request.address)) {
    // Nothing meant for the old site goes to the new one.
    hand_off.cookies.reset();
    hand_off.cookie_jar.clear();
    hand_off.referer.reset();
  }
  // Read before the resets below, which would make it false every time. Without such details the
  // user's choice to go direct survives the edit.
  const bool had_details = hand_off.size.has_value() || hand_off.mime.has_value();
  hand_off.name.reset();
  hand_off.size.reset();
  hand_off.mime.reset();
  hand_off.final_url.reset();
  hand_off.post.reset();
  hand_off.post_type.reset();
  if (had_details) window.direct = false;
  // Replaced after the origin comparison, which needs the old address, and before the probe, which
  // reads the new one from the request.
  window.request.address = std::move(*parsed);
  start_info_probe(app, window);
}

void set_file_info_category(App& app, FileInfoWindow& window, const settings::Category& category) {
  window.category = category;
  move_target(app, window, folder_of_category(app, category), file_name_of(*window.form));
}

void set_file_info_folder(const App& app, FileInfoWindow& window, const fs::path& folder) {
  move_target(app, window, folder, file_name_of(*window.form));
  // From here on a server's name or an edited address no longer moves the target or changes the
  // category.
  window.save_as_changed = true;
}

fs::path file_info_target(const FileInfoWindow& window) { return absolute_folder_path(window.form->save_as_text); }

// Tests run from cheap to costly, and the folder question comes last because it may wait on the
// disk.
std::optional<std::string_view> file_info_block_reason(App& app, const FileInfoWindow& window) {
  const FileInfoForm& form = *window.form;
  if (form.address_invalid) return "Invalid address";
  const std::string_view text = white_space::trim(form.save_as_text);
  // Tested on the typed text because absolute_folder_path drops a trailing separator: "~/Videos/"
  // would otherwise pass as a file named "Videos".
  if (text.empty() || text.back() == '/' || text.back() == '\\') return "Type the file's name in Save As";
  const fs::path target = absolute_folder_path(text);
  if (target.filename().empty()) return "Type the file's name in Save As";
  const auto answer = launch::folder_exists_check(window.form->folder_check, target, false, app.wake, 1000ms, 50ms);
  // Only a definite yes blocks; while the answer is still unknown the buttons are not held back
  // for it.
  if (answer == launch::FolderAnswer::Yes) return "Type the file's name in Save As";
  return std::nullopt;
}

std::optional<std::pair<settings::Category, fs::path>> remembered_folder(const FileInfoWindow& window) {
  if (!window.form->remember_folder) return std::nullopt;
  return std::pair{window.category, file_info_target(window).parent_path()};
}

void set_category_folder(App& app, const settings::Category& category, const fs::path& folder) {
  if (const auto* builtin = std::get_if<settings::BuiltinCategory>(&category)) {
    // Built-in folders are keyed by the English name, so the entry is found again whatever
    // language is shown. An existing entry is updated in place, which keeps one per category.
    const std::string name(model::english_name(*builtin));
    auto& dirs = app.settings.category_dirs;
    const auto found = std::find_if(dirs.begin(), dirs.end(), [&](const auto& d) { return d.name == name; });
    if (found != dirs.end()) {
      found->folder = folder.string();
    } else {
      dirs.push_back(settings::CategoryFolder{.name = name, .folder = folder.string()});
    }
  } else {
    const auto id = std::get<settings::CustomCategoryId>(category).id;
    for (auto& custom : app.settings.custom_categories)
      if (custom.id == id) custom.folder = folder.string();
    // Hands the edited list to the category model, which keeps custom categories apart from the
    // settings.
    model::set_custom_categories(app.settings.custom_categories);
  }
  app.dirty = true;
}

}  // namespace app
