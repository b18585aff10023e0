/*
 * Sorts dropped texts by trying the strictest test first: existing list files are imported at
 * once, then what parses as a supported address is gathered as links, and what remains is handled
 * item by item. Links wait until the whole drop has been sorted, because their number decides
 * between the grabber and direct intake. Magnets, torrent files and single links share one intake
 * path, and whatever fails all the tests ends in the window's notice slot.
 */
#include "app/drop/take_dropped_items.h"
#include "app/slots/window_slots.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/exchange/list_exchange.h"
#include "app/feeds/grabber_intake.h"
#include "app/intake/intake_links.h"
#include "texts/ui_language.h"
#include "core/url.h"
#include "engine/sites/response_inspect.h"
#include "i18n/placeholders.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Lower case and without the dot, the form is_address_list brings an extension to before it
// searches here.
constexpr std::array<std::string_view, 5> kListExtensions{"txt", "vu2", "htm", "html", "csv"};

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// The error_code overload keeps a missing or unreadable path from throwing; such an item simply
// counts as no file.
bool names_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

// An existing file (not a folder) whose extension names a list of addresses.
bool is_address_list(const std::string& item) {
  // "Links.TXT" gives ".TXT", then ".txt", then "txt", which is listed. The disk is asked last, so
  // an ordinary link costs no file lookup, and text that merely ends in ".txt" is not taken for a
  // list.
  const fs::path path(item);
  std::string extension = lower_ascii(path.extension().string());
  if (extension.empty()) return false;
  extension.erase(0, 1);
  return std::ranges::find(kListExtensions, extension) != kListExtensions.end() && names_file(path);
}

// The result is a view into the argument, so it must be copied before that string is moved or
// destroyed.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

bool is_link(const std::string& item) {
  const auto address = url::Url::parse(trimmed(item));
  return address && download::is_supported_address(*address);
}

bool is_magnet(std::string_view item) { return lower_ascii(item.substr(0, 8)) == "magnet:?"; }

bool is_torrent_file(const std::string& item) {
  // The length test comes first because size() - 8 would wrap around on a shorter item.
  return item.size() >= 8 && lower_ascii(std::string_view(item).substr(item.size() - 8)) == ".torrent" &&
         names_file(item);
}

void intake_one(App& app, std::string address) {
  ipc::LaunchRequest hand_off;
  hand_off.url = std::move(address);
  intake_links(app, std::move(hand_off), HandOffOrigin::outside, "by a drop on the window");
}

}  // namespace

void take_dropped_items(App& app, const std::vector<std::string>& items) {
  std::vector<std::string> rest;
  for (const std::string& item : items) {
    if (is_address_list(item)) {
      import_list_pick(app, item);
    } else {
      rest.push_back(item);
    }
  }
  std::vector<std::string> links;
  std::vector<std::string> others;
  for (std::string& item : rest) {
    if (is_link(item)) {
      links.emplace_back(trimmed(item));
    } else {
      others.push_back(std::move(item));
    }
  }
  // Two links or more open the grabber once with all of them; a single link goes straight to
  // intake, without raising the window here.
  if (links.size() >= 2) {
    app.slots->main_window_raise = true;
    std::vector<grabber::LinkRecord> records;
    for (std::string& link : links) records.push_back(grabber::LinkRecord{.address = std::move(link)});
    open_grabber_with(app, i18n::tr("Dropped links"), records);
  } else {
    for (std::string& link : links) intake_one(app, std::move(link));
  }
  for (std::string& item : others) {
    if (is_magnet(item) || is_torrent_file(item)) {
      intake_one(app, std::move(item));
      continue;
    }
    // One notice at a time: a later unusable item of the drop replaces an earlier one's.
    app.slots->notice = Notice{
        .title = "ZARO Download",
        .text = intl::fill_placeholders(
            i18n::tr("Nothing to download in {item}: drop links, a .torrent file, or a list of addresses (.txt, .vu2)."),
            {{"item", intl::isolate_first_strong(item)}})};
  }
}

}  // namespace app
