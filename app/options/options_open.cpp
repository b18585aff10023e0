/*
 * Moves settings between the App and the Options window's form. Opening makes a form with two
 * copies of the settings, opened and working, and text fields for the numbers; while the window is
 * open, edits go to the working copy and the texts. OK reads the texts back into a full set of
 * settings, merges it into what the App holds by then, and passes the outcome on to the parts that
 * keep their own state. Cancel drops the form. Both closings also end a pairing that was started
 * from the window.
 */
#include "app/options/options_open.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string>
#include <tuple>
#include <utility>

#include "app/actions/download_actions.h"
#include "app/options/remote_choice.h"
#include "app/options/cookie_choice.h"
#include "app/options/account_editor.h"
#include "app/feeds/proxy_script_start.h"
#include "app/remote/remote_service.h"
#include "settings/settings_json.h"
#include "app/categories/category_edits.h"
#include "texts/regional.h"
#include "core/ascii.h"
#include "engine/transfer/hosts_table.h"
#include "store/category_model.h"
#include "extractq/extract_job.h"
#include "ipc/data_folder.h"
#include "platform/autostart.h"
#include "tools/process/cookie_browsers.h"

namespace app {
namespace {

struct PageKey {
  std::string_view key;
  OptionsPage page;
};
// "test", "panels" and "account" have no entry here, so the lookup gives them the General page,
// over which open_options then puts their dialogs.
constexpr std::array kPageKeys{
    PageKey{"types", OptionsPage::types},       PageKey{"saveto", OptionsPage::saveto},
    PageKey{"downloads", OptionsPage::downloads}, PageKey{"connection", OptionsPage::connection},
    PageKey{"proxy", OptionsPage::proxy},       PageKey{"logins", OptionsPage::logins},
    PageKey{"accounts", OptionsPage::accounts}, PageKey{"sounds", OptionsPage::sounds},
    PageKey{"regional", OptionsPage::regional}, PageKey{"archives", OptionsPage::archives},
    PageKey{"remote", OptionsPage::remote},     PageKey{"pair", OptionsPage::remote},
};

// Used both to fill the form and to read it back, so the number shown and the number stored share
// one bound. On OK the flag comes from the working copy: 100 typed with many_connections switched
// off in the same window becomes 32.
std::uint64_t connection_cap(const settings::Settings& s) { return s.many_connections ? 128 : 32; }

// The process-wide category lists as the App's settings have them (the window's category editor
// and restore changed them on its working copy).
void publish_categories(const settings::Settings& s) {
  model::set_custom_categories(s.custom_categories);
  model::set_builtin_edits(s.builtin_categories);
}

// "Pair a device" belongs to the window: it closes with it, and its code is dropped.
void close_pairing(App& app) {
  // cancel_pairing is reached only if the pairing window was open. The flag is cleared even when
  // there is no service to tell.
  if (!app.slots->pairing_window) return;
  app.slots->pairing_window = false;
  if (app.remote && app.remote->service) app.remote->service->cancel_pairing();
}

}  // namespace

std::size_t options_page_for_key(std::string_view key) {
  for (const PageKey& entry : kPageKeys) {
    if (entry.key == key) return static_cast<std::size_t>(entry.page);
  }
  return static_cast<std::size_t>(OptionsPage::general);
}

OptionsForm new_options_form(const settings::Settings& settings, std::string_view page_key) {
  // Both copies start equal. The opened one must stay untouched while the window is open, as
  // confirm_options hands it to the merge as the baseline that shows what the user changed.
  OptionsForm form{.opened = settings, .working = settings, .page = options_page_for_key(page_key)};
  // A stored 200 is shown as 32, or as 128 with many_connections on, and a stored 0 as 1. OK reads
  // this text back, so it yields the clamped number even if the field was not edited.
  const std::uint64_t shown = std::clamp<std::uint64_t>(settings.max_connections, 1, connection_cap(settings));
  form.connections_text = std::to_string(shown);
  form.quota_mb_text = std::to_string(settings.limits_mb);
  form.quota_hours_text = std::to_string(settings.limits_hours);
  form.capture_min_text = std::to_string(settings.capture_min_kb);
  form.port_text = std::to_string(settings.remote_port);
  return form;
}

void open_options(App& app, ActionWindow& window, std::string_view page_key) {
  if (app.slots->options_window) {
    // An open form keeps its edits and its texts; only the page changes. The key checks at the end
    // still run, so "panels" or "pair" also work on a window that is already open.
    app.slots->options_window->page = options_page_for_key(page_key);
    window.raise_window("options");
  } else {
    app.slots->options_window = new_options_form(app.settings, page_key);
    app.slots->options_window->seven_zip = extractq::sevenzip_program();
    app.slots->options_window->portable = ipc::portable_data_dir().has_value();
    if (app.hosts_table) {
      std::vector<hosts::LearnedLimit> learned = hosts::learned_limits(*app.hosts_table);
      // Ordered by host, then by connections, so the rows do not depend on the order in which the
      // table gives them.
      std::ranges::sort(learned, [](const hosts::LearnedLimit& a, const hosts::LearnedLimit& b) {
        return std::tie(a.host, a.connections) < std::tie(b.host, b.connections);
      });
      app.slots->options_window->learned_limits = std::move(learned);
    }
    std::vector<std::string> seen;
    for (const auto& [browser, version] : ipc::read_extension_seen()) seen.push_back(browser);
    // The browser list has to be in the form before the next statement, which picks the first
    // choice from it together with the saved setting and the browsers the extension was seen in.
    app.slots->options_window->cookie_browsers = proc::cookie_browsers();
    app.slots->options_window->cookie_browser =
        first_cookie_choice(app.slots->options_window->cookie_browsers, app.settings.video_cookies, seen);
    // The text belongs to the general category, which is entry 0 of the list that
    // apply_category_folder builds.
    app.slots->options_window->folder_text = folder_with_separator(
        model::category_folder_with_edits(settings::BuiltinCategory::general, app.default_folder, app.settings.category_dirs));
  }
  // "test" opens the first page with the browser integration test over it; the window reads its
  // lines before it shows it (no set-up run has that generation).
  if (page_key == "test")
    app.slots->options_window->sub_dialog =
        OptionsSubDialog{.id = "opt-test", .generation = std::numeric_limits<std::uint64_t>::max()};
  // "panels" opens the first page with its Download panels dialog over it.
  if (page_key == "panels") {
    // Read from the working copy and not from app.settings, so that a change made earlier in the
    // same open window shows up in the dialog.
    const settings::Settings& working = app.slots->options_window->working;
    app.slots->options_window->sub_dialog =
        OptionsSubDialog{.id = "opt-panels", .text = working.video_panel_sites, .flag = working.video_panel};
  }
  // "pair" hands the remote-control settings to the service and opens "Pair a device".
  if (page_key == "pair") apply_remote_and_pair(app);
  // "account" opens the first page with a fresh "Add an account" over it.
  if (page_key == "account") open_account_editor(app);
}

void follow_removed_row(std::optional<std::size_t>& edited, std::size_t removed) {
  // With row 5 being edited, removing row 7 changes nothing, removing row 2 makes it 4, and
  // removing row 5 itself clears the index.
  if (!edited || *edited < removed) return;
  if (*edited == removed) edited.reset();
  else --*edited;
}

std::uint64_t typed_number(std::string_view text, std::uint64_t invalid, std::uint64_t largest) {
  // from_chars accepts no plus sign, so one is taken off first. "+12" gives 12, while "++12" still
  // starts with a sign and is refused below.
  if (text.starts_with('+')) text.remove_prefix(1);
  // from_chars takes a leading "-" for unsigned types as a failure; any sign left is refused here.
  if (text.empty() || text.front() == '-' || text.front() == '+') return invalid;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The parse must end where the text ends, otherwise "12a" would pass as 12. A number too large
  // for 64 bits comes back as an error, and one above the largest allowed is refused rather than
  // cut down.
  if (error != std::errc{} || end != text.data() + text.size() || value > largest) return invalid;
  return value;
}

settings::Settings confirmed_options(const OptionsForm& form) {
  settings::Settings s = form.working;
  constexpr std::uint64_t kU32 = 0xFFFF'FFFF;
  // The bound kU32 keeps the narrowing casts here and below from wrapping: 4294967296 gives the
  // fallback 8 and not 0. The fallback still goes through the clamp.
  const std::uint64_t connections = typed_number(form.connections_text, 8, kU32);
  s.max_connections = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(connections, 1, connection_cap(s)));
  s.limits_mb = static_cast<std::uint32_t>(std::max<std::uint64_t>(typed_number(form.quota_mb_text, 200, kU32), 1));
  s.limits_hours = static_cast<std::uint32_t>(std::max<std::uint64_t>(typed_number(form.quota_hours_text, 5, kU32), 1));
  // Zero is a valid size here, unlike for the two quotas, and the only upper bound is what 64 bits
  // hold.
  s.capture_min_kb = typed_number(form.capture_min_text, 0, UINT64_MAX);
  s.remote_port = typed_remote_port(form);
  return s;
}

std::string folder_with_separator(const std::filesystem::path& folder) {
  std::string text = folder.string();
  if (!text.ends_with('/')) text += '/';
  return text;
}

void apply_category_folder(OptionsForm& form, const std::filesystem::path& base) {
  // General comes first, then category_list in its own order. selected_category is an index into
  // exactly this sequence; one past its end leaves the form as it is.
  std::vector<settings::Category> list{settings::BuiltinCategory::general};
  for (const settings::Category& c : model::category_list()) list.push_back(c);
  if (form.selected_category >= list.size()) return;
  const settings::Category& category = list[form.selected_category];
  const std::string typed(ascii::trim(form.folder_text));
  // Takes off trailing slashes but leaves the last character, so "/" stays "/". "/a/b//" and
  // "/a/b" compare equal, which is needed because folder_with_separator adds a slash to the text
  // shown.
  const auto bare = [](std::string text) {
    while (text.size() > 1 && text.ends_with('/')) text.pop_back();
    return text;
  };
  // Without this comparison, a default folder left as shown would be stored as the category's own
  // and would no longer follow a change of base.
  if (typed.empty() || bare(typed) == bare(model::category_folder(category, base).string())) {
    categories::set_category_folder(form.working, category, std::nullopt);
  } else {
    categories::set_category_folder(form.working, category, typed);
  }
}

void confirm_options(App& app) {
  if (!app.slots->options_window) return;
  // The form is taken out and the slot emptied first, so from here on the window counts as closed
  // and followed_remote_settings no longer finds its preview.
  const OptionsForm form = std::move(*app.slots->options_window);
  app.slots->options_window.reset();
  close_pairing(app);
  // The App's settings may have changed while the window was open. If the form still has the port
  // 5000 it opened with, the App's present port stays; if 6000 was typed, 6000 wins.
  settings::Settings merged = settings::round_trip(app.settings, form.opened, confirmed_options(form));
  // Has to be worked out before merged is moved into app.settings, since the old value is gone
  // after that.
  const bool startup_changed = merged.launch_on_startup != app.settings.launch_on_startup;
  app.settings = std::move(merged);
  publish_categories(app.settings);
  // Starting with the session is the desktop's autostart entry, which a portable copy never writes.
  if (startup_changed && !ipc::portable_data_dir()) platform::set_autostart(app.settings.launch_on_startup);
  regional::apply(app.settings.regional);
  // The chosen script (or the one kept, fetched again) serves the downloads from now on.
  start_proxy_script_fetch(app);
  set_limiter(app, app.settings.speed_limit_on);
  app.dirty = true;
}

void cancel_options(App& app) {
  app.slots->options_window.reset();
  close_pairing(app);
  // The category lists are process-wide and may hold edits made in the window, so dropping the
  // form alone would leave those edits in force.
  publish_categories(app.settings);
}

}  // namespace app
