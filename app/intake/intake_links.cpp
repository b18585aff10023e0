#include "app/intake/intake_links.h"
#include "app/intake/listed_address.h"
#include "app/slots/window_slots.h"
#include "errors/error_texts.h"

#include <algorithm>
#include <expected>

#include "app/adding/overwrite_duplicate.h"
#include "app/feeds/grabber_intake.h"
#include "app/files/removal.h"
#include "app/intake/intake_torrent.h"
#include "app/intake/request_setup.h"
#include "app/intake/torrent_adds.h"
#include "app/intake/intake_url.h"
#include "app/intake/screens.h"
#include "app/jobs/jobs.h"
#include "app/list/held_targets.h"
#include "app/list/list_ops.h"
#include "app/progress/complete_dialogs.h"
#include "app/requests/link_cookies.h"
#include "texts/ui_language.h"
#include "app/torrent/torrent_list_entry.h"
#include "core/ascii.h"
#include "core/log.h"
#include "engine/files/naming.h"
#include "engine/files/naming_disposition.h"
#include "engine/sites/gdrive.h"
#include "engine/sites/response_inspect.h"
#include "ipc/capture_rules.h"
#include "store/category_model.h"
#include "store/launch.h"
#include "torrent/torrent_error.h"
#include "torrent/torrent_session.h"
#include "torrent/torrent_source.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// The hosts of the search company's sites whose video pages may carry a Drive file as referrer:
// its main domain, its API domain, its video content-delivery domain and its user-content domain.
constexpr std::string_view kDriveVideoHosts[] = {".google.com", ".googleapis.com", ".googlevideo.com",
                                                 ".googleusercontent.com"};

std::optional<url::Url> parse_trimmed_address(std::string_view text) {
  auto parsed = url::Url::parse(ascii::trim(text));
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

bool is_drive_file(std::string_view text) {
  const auto address = url::Url::parse(text);
  if (!address) return false;
  const auto link = gdrive::parse_address(*address);
  return link && link->kind == gdrive::DriveKind::File;
}

bool on_drive_video_host(std::string_view page) {
  const auto address = url::Url::parse(page);
  if (!address) return false;
  const std::string host = ascii::lower(address->host());
  return std::any_of(std::begin(kDriveVideoHosts), std::end(kDriveVideoHosts),
                     [&](std::string_view suffix) { return host.ends_with(suffix); });
}

void raise_main_window(App& app) { app.slots->main_window_raise = true; }

void open_video_window(App& app, const std::string& page, ipc::LaunchRequest hand_off) {
  raise_main_window(app);
  const auto folder = model::category_folder_with_edits(settings::BuiltinCategory::video, app.default_folder,
                                                        app.settings.category_dirs);
  app.slots->video_dialog = VideoWindow{.folder = folder, .page = page, .hand_off = std::move(hand_off)};
}

void open_grabber_with_links(App& app, const ipc::LaunchRequest& hand_off) {
  raise_main_window(app);
  std::vector<grabber::LinkRecord> records;
  for (const auto& link : hand_off.links)
    records.push_back(grabber::LinkRecord{.address = link,
                                          .referer = hand_off.referer,
                                          .cookie = cookies_for_link(link, hand_off.referer, hand_off.cookies),
                                          .user_agent = hand_off.user_agent,
                                          .private_window = hand_off.is_private});
  open_grabber_with(app, i18n::tr("Links from the browser"), records);
}

fs::path category_folder(const App& app, const settings::Category& category) {
  return model::category_folder_with_edits(category, app.default_folder, app.settings.category_dirs);
}

// Adds the download at once: started, or queued in the chosen queue.
void direct_add(App& app, const url::Url& address, ipc::LaunchRequest hand_off, const fs::path& folder_override,
                std::string_view source, std::uint64_t overwrites) {
  const bool named = hand_off.name.has_value();
  const std::string name = naming::sanitize_file_name(named ? *hand_off.name : naming::name_from_url(std::nullopt, address));
  std::optional<settings::Category> category;
  if (hand_off.category) category = category_by_name(*hand_off.category);
  if (!category) category = model::category_for_file(name);
  std::size_t queue = 0;
  if (hand_off.queue)
    if (const auto index = queue_index_by_name(app, *hand_off.queue)) queue = *index;
  const fs::path folder = folder_override.empty() ? category_folder(app, *category) : folder_override;
  const bool from_browser = hand_off.cookies.has_value() || hand_off.referer.has_value();
  const bool later = hand_off.later;
  // Reserved as it is chosen: hand-offs set up together get names of their own. A name a row of
  // the list holds is not free either (a failed download of the same address may have left
  // nothing on disk yet).
  auto claim = std::make_shared<naming::NameGuard>(naming::reserve_free_name(folder, name, held_by_rows(app)));
  const auto target = claim->path();
  const auto id = add_item(app, AddRequest{.address = address,
                                           .target = target,
                                           .category = *category,
                                           .hand_off = std::move(hand_off),
                                           .source = from_browser ? "from the browser" : source});
  ListEntry* added = find_entry(app, id);
  added->item.name_from_url = !named;
  added->name_claim = std::move(claim);
  settle_overwrite(app, id, overwrites, true);
  const bool queued = later || (!app.settings.show_start_dialog && app.settings.only_add_to_queue);
  if (queued && queue < app.queues.size()) {
    app.queues[queue].items.push_back(id);
  } else if (app.held_starts) {
    app.held_starts->emplace_back(id, !app.headless);
    app.held_targets_free.emplace(id, target);
  } else {
    start_download(app, id, !app.headless);
  }
  app.dirty = true;
}

bool is_inside(const fs::path& folder, const fs::path& base) {
  std::error_code ec;
  const fs::path real_base = fs::canonical(base, ec);
  if (ec) return false;
  const auto relative = folder.lexically_relative(real_base);
  return !relative.empty() && *relative.begin() != "..";
}


// The add choices of a torrent taken in without a window: the hand-off's known category and queue.
TorrentAddChoice torrent_choice(const App& app, const ipc::LaunchRequest& hand_off) {
  TorrentAddChoice choice{.category = std::nullopt, .later = hand_off.later, .queue = 0};
  if (hand_off.category) choice.category = category_by_name(*hand_off.category);
  if (hand_off.queue)
    if (const auto index = queue_index_by_name(app, *hand_off.queue)) choice.queue = *index;
  return choice;
}

// A local .torrent file read and checked while its sender waits for the verdict, so a file that is
// no torrent is refused to the sender instead of failing later where only the log tells.
std::expected<std::string, std::string> checked_torrent_file(const std::string& path) {
  auto bytes = torrent::read_torrent_file(fs::path(path));
  if (!bytes) return std::unexpected("the .torrent file " + path + " can't be read: " + bytes.error().message);
  if (const auto bad = torrent::check_torrent_bytes(*bytes)) {
    return std::unexpected("the .torrent file " + path + " can't be added: " + errors::torrent_error_text(*bad));
  }
  return std::move(*bytes);
}

// Without a window a torrent is read in the background and added with all its files.
std::optional<std::string> headless_torrent(App& app, TorrentAddSource source, const ipc::LaunchRequest& hand_off) {
  if (!start_torrent_add(app, std::move(source), torrent_choice(app, hand_off)))
    return std::string("torrents can't be read at the moment");
  return std::nullopt;
}

// The address names a .torrent file (by its path, the hand-off's name or type, or the address the
// browser ended at).
bool looks_like_torrent_link(const url::Url& address, const ipc::LaunchRequest& hand_off) {
  const std::optional<std::string_view> name = hand_off.name ? std::optional<std::string_view>(*hand_off.name) : std::nullopt;
  const std::optional<std::string_view> mime = hand_off.mime ? std::optional<std::string_view>(*hand_off.mime) : std::nullopt;
  if (torrents::looks_like_torrent_file(address, name, mime)) return true;
  if (!hand_off.final_url) return false;
  const auto final_address = url::Url::parse(*hand_off.final_url);
  return final_address && torrents::looks_like_torrent_file(*final_address, name, mime);
}

}  // namespace

std::optional<std::string> torrent_source_of(std::string_view text) {
  if (text.size() >= 8 && ascii::lower(text.substr(0, 8)) == "magnet:?") return std::string(text);
  std::string_view path = text;
  if (path.size() >= 2 && path.front() == '"' && path.back() == '"') path = path.substr(1, path.size() - 2);
  if (path.size() < 8 || ascii::lower(path.substr(path.size() - 8)) != ".torrent") return std::nullopt;
  std::error_code ec;
  if (!fs::is_regular_file(fs::path(std::string(path)), ec)) return std::nullopt;
  return std::string(path);
}

std::optional<settings::Category> category_by_name(std::string_view name) { return model::category_from_name(name); }

std::optional<std::size_t> queue_index_by_name(const App& app, std::string_view name) {
  for (std::size_t i = 0; i < app.queues.size(); ++i)
    if (app.queues[i].name == name) return i;
  return std::nullopt;
}

std::optional<fs::path> allowed_folder(const App& app, std::string_view dir, HandOffOrigin origin) {
  const fs::path folder{std::string(dir)};
  if (origin == HandOffOrigin::own_command_line) return folder;
  if (!folder.is_absolute()) return std::nullopt;
  std::error_code ec;
  const fs::path real = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(real, ec)) return std::nullopt;
  std::vector<fs::path> bases{app.default_folder, category_folder(app, settings::BuiltinCategory::general)};
  for (const auto& category : model::all_categories()) bases.push_back(category_folder(app, category));
  for (const auto& base : bases)
    if (!base.empty() && (is_inside(real, base) || real == fs::canonical(base, ec))) return real;
  return std::nullopt;
}

std::optional<std::string> intake_links(App& app, ipc::LaunchRequest hand_off, HandOffOrigin origin,
                                        std::string_view source) {
  // 1. exit
  if (hand_off.exit) {
    app.exit_requested = true;
    return std::nullopt;
  }
  // 2. an autostart's second start
  if (hand_off.startup) return std::nullopt;
  // 3. screen requests
  if (hand_off.show) return screen_request(app, *hand_off.show, origin);
  // 4. video pages
  if (hand_off.video_page) {
    const std::string page = *hand_off.video_page;
    if (is_drive_file(page)) {
      hand_off.url = page;
      hand_off.video_page.reset();
    } else if (on_drive_video_host(page) && hand_off.referer && is_drive_file(*hand_off.referer)) {
      hand_off.url = *hand_off.referer;
      hand_off.video_page.reset();
    } else if (app.headless) {
      return std::string("video pages are chosen from in the window");
    } else {
      open_video_window(app, page, std::move(hand_off));
      return std::nullopt;
    }
  }
  // 5. to 7. site lists and link lists
  if (hand_off.panel_hide_site) {
    app.settings.video_panel_sites = capture::add_site(app.settings.video_panel_sites, *hand_off.panel_hide_site);
    app.dirty = true;
    return std::nullopt;
  }
  if (!hand_off.links.empty()) {
    if (app.headless) return std::string("link lists are chosen from in the window's link grabber");
    open_grabber_with_links(app, hand_off);
    return std::nullopt;
  }
  if (hand_off.exclude_site) {
    app.settings.excluded_sites = capture::add_site(app.settings.excluded_sites, *hand_off.exclude_site);
    app.dirty = true;
    return std::nullopt;
  }
  // 8. a download request
  if (hand_off.start_queue && !app.queues.empty()) start_queue(app, 0);
  if (hand_off.url) {
    if (auto source = torrent_source_of(*hand_off.url)) {
      if (app.headless && !intake_torrent_via_debrid(app, *source)) {
        const bool magnet = source->size() >= 7 && ascii::lower(source->substr(0, 7)) == "magnet:";
        if (magnet) return headless_torrent(app, TorrentAddSource{.magnet = std::move(*source)}, hand_off);
        // A local file is read and listed here, so its download is in the list, and on disk,
        // before its sender hears "ok".
        auto bytes = checked_torrent_file(*source);
        if (!bytes) return std::move(bytes.error());
        if (auto refused = add_torrent_file_now(app, *bytes, torrent_choice(app, hand_off)))
          return "the .torrent file " + *source + " can't be added: " + *refused;
        return std::nullopt;
      }
      if (app.headless) return std::nullopt;
      raise_main_window(app);
      intake_torrent(app, std::move(source), std::nullopt);
      return std::nullopt;
    }
  }
  std::optional<url::Url> address;
  if (hand_off.url) address = parse_trimmed_address(*hand_off.url);
  if (!address || !download::is_supported_address(*address)) {
    if (app.headless) {
      if (hand_off.url) return std::string("not an address ZARO downloads");
      if (!hand_off.start_queue) return std::string("there is no window to show");
      return std::nullopt;
    }
    if (!hand_off.start_queue) raise_main_window(app);
    return std::nullopt;
  }
  if (!hand_off.silent && looks_like_torrent_link(*address, hand_off)) {
    const bool file_info_given = hand_off.size.has_value() || hand_off.mime.has_value();
    auto request = intake_url(app, *address, std::nullopt, hand_off, file_info_given);
    if (app.headless) {
      return headless_torrent(app,
                              TorrentAddSource{.web = *address,
                                               .request = std::make_shared<const RequestSetup>(std::move(request))},
                              hand_off);
    }
    raise_main_window(app);
    intake_torrent(app, address->href(), std::move(request));
    return std::nullopt;
  }
  // The folder is judged before the duplicate question: a refusal reaches a sender that waits for
  // it now, not after a question it can't hear, and a refused request replaces no listed download.
  fs::path folder;
  bool folder_refused = false;
  if (hand_off.dir) {
    if (auto allowed = allowed_folder(app, *hand_off.dir, origin)) {
      folder = std::move(*allowed);
    } else {
      folder_refused = true;
      // A silent sender (an assistant, a script) waits for the answer and asks nobody: it must hear
      // that nothing was added rather than "ok" for a window that only a person at the screen sees.
      if (app.headless || hand_off.silent)
        return "the folder " + *hand_off.dir + " is no existing folder inside the download folders";
      hand_off.dir.reset();
    }
  }
  const auto pass = check_duplicate(app, *address, hand_off, std::nullopt, source);
  if (!pass) return std::nullopt;
  // Without a window the file information can't be asked for: the download is added with the
  // settings' defaults.
  const bool direct = app.headless || hand_off.later || !app.settings.show_start_dialog || hand_off.silent;
  if (direct && !folder_refused) {
    direct_add(app, *address, std::move(hand_off), folder, source, pass->overwrites);
  } else {
    open_file_info(app, *address, std::move(hand_off), source, pass->overwrites);
  }
  return std::nullopt;
}

std::optional<DuplicatePass> check_duplicate(App& app, const url::Url& address, const ipc::LaunchRequest& hand_off,
                                             std::optional<PendingAdd> add, std::string_view source) {
  if (app.in_intake) {
    app.in_intake = false;
    return DuplicatePass{.overwrites = std::exchange(app.intake_overwrites, 0)};
  }
  const ListEntry* existing = listed_address(app, address.href());
  if (existing == nullptr) return DuplicatePass{};
  const std::uint64_t id = existing->item.id;
  if (launch::finished_file_gone(existing->item.status, existing->item.dest)) {
    remove_with_files(app, id);
    return DuplicatePass{};
  }
  switch (app.settings.duplicate_action) {
    case 1: return DuplicatePass{};
    // Not removed yet: a new download cancelled in its window replaces nothing.
    case 2: return DuplicatePass{.overwrites = id};
    case 3: show_existing_download(app, id); return std::nullopt;
    default: break;
  }
  // Without a window nobody can be asked: the duplicate is added under a numbered name.
  if (app.headless) return DuplicatePass{};
  DuplicatePrompt prompt{.hand_off = hand_off,
                         .add = std::move(add),
                         .source = source,
                         .existing_id = id,
                         .existing_name = existing->item.file_name};
  if (!app.slots->duplicate_prompt) {
    app.slots->duplicate_prompt = std::move(prompt);
  } else {
    app.slots->duplicate_queue.push_back(std::move(prompt));
  }
  return std::nullopt;
}

void show_existing_download(App& app, std::uint64_t id) {
  ListEntry* entry = find_entry(app, id);
  if (entry == nullptr) return;
  if (app.headless) {
    // No windows to show: an unfinished download that does not run is started again.
    if (entry->item.status != store::DownloadStatus::complete && !entry->job) start_download(app, id, false);
    return;
  }
  select_only(app, id);
  const store::Item& item = entry->item;
  if (item.status == store::DownloadStatus::complete) {
    open_complete_dialog(app, *entry, CompleteOpening::asked);
    return;
  }
  if (!entry->job) {
    start_download(app, id, true);
    return;
  }
  const bool open = std::any_of(app.slots->progress_windows.begin(), app.slots->progress_windows.end(),
                                [&](const ProgressWindow& w) { return w.id == id; });
  if (!open) app.slots->progress_windows.push_back(ProgressWindow{.id = id, .show_complete = app.settings.show_complete});
}

void open_file_info(App& app, const url::Url& address, ipc::LaunchRequest hand_off, std::string_view source,
                    std::uint64_t overwrites) {
  if (app.slots->file_info) {
    app.pending_adds.push_back(
        PendingAdd{.address = address, .hand_off = std::move(hand_off), .source = source, .overwrites = overwrites});
    return;
  }
  raise_main_window(app);
  const std::string name = naming::sanitize_file_name(hand_off.name ? *hand_off.name : naming::name_from_url(std::nullopt, address));
  const auto category = model::category_for_file(name);
  FileInfoWindow window;
  window.category = category;
  window.save_as = naming::target_path(category_folder(app, category), name, held_by_rows(app));
  window.direct = hand_off.size.has_value() || hand_off.mime.has_value();
  if (!address.username().empty() && !address.password().empty())
    window.login = std::pair{url::percent_decode(address.username()), url::percent_decode(address.password())};
  window.request = PendingAdd{.address = address, .hand_off = std::move(hand_off), .source = source, .overwrites = overwrites};
  app.slots->file_info = std::move(window);
}

}  // namespace app
