#include "app/list/properties.h"
#include "app/intake/listed_address.h"

#include <memory>
#include <utility>

#include "app/files/moves.h"

#include "texts/ui_language.h"
#include "core/ascii.h"
#include "engine/sites/response_inspect.h"

namespace app {

void fill_properties(const ListEntry& entry, PropertiesWindow& window) {
  window.address = entry.item.url.href();
  window.description = entry.item.description;
  window.referer = entry.hand_off && entry.hand_off->referer ? *entry.hand_off->referer : std::string();
  window.user = entry.login ? entry.login->first : std::string();
  window.password = entry.login ? entry.login->second : std::string();
  window.direct = entry.item.direct;
  window.error.reset();
  window.filled = true;
}

bool properties_editable(const ListEntry& entry) {
  return entry.item.status != store::DownloadStatus::complete && !entry.job;
}

bool properties_movable(const ListEntry& entry) {
  if (entry.job) return false;
  return entry.item.status == store::DownloadStatus::complete || entry.item.downloaded == 0;
}

std::optional<PropertiesResult> confirm_properties(const ListEntry& entry, PropertiesWindow& window) {
  PropertiesResult result{.id = entry.item.id, .description = window.description};
  if (properties_editable(entry)) {
    const auto typed = url::Url::parse(ascii::trim(window.address));
    if (!typed || !download::is_supported_address(*typed)) {
      window.error = std::string(i18n::tr("The address must be an http(s) or ftp(s) address"));
      return std::nullopt;
    }
    if (typed->href() != entry.item.url.href()) result.url = *typed;
    if (!window.user.empty()) result.login = std::make_pair(window.user, window.password);
  } else {
    result.login = entry.login;
  }
  const std::string_view referer = ascii::trim(window.referer);
  if (!referer.empty()) result.referer = std::string(referer);
  result.move_to = std::exchange(window.move_to, std::nullopt);
  if (window.direct != entry.item.direct) result.direct = window.direct;
  return result;
}

void apply_properties(App& app, const PropertiesResult& result) {
  ListEntry* entry = find_entry(app, result.id);
  if (entry == nullptr) return;
  entry->item.description = result.description;
  if (result.url && properties_editable(*entry)) {
    entry->item.url = *result.url;
    address_changed(app, result.id);
  }
  if (properties_editable(*entry)) entry->login = result.login;
  if (result.direct && properties_editable(*entry)) entry->item.direct = *result.direct;
  // The referring page lives in the hand-off the download's requests are built from.
  ipc::LaunchRequest hand_off = entry->hand_off ? *entry->hand_off : ipc::LaunchRequest{};
  if (hand_off.referer != result.referer) {
    hand_off.referer = result.referer;
    entry->hand_off = std::make_shared<const ipc::LaunchRequest>(std::move(hand_off));
  }
  app.dirty = true;
  if (result.move_to) {
    const std::filesystem::path name =
        entry->item.dest.has_filename() ? entry->item.dest.filename() : std::filesystem::path(entry->item.file_name);
    if (!name.empty()) start_move(app, result.id, *result.move_to / name);
  }
}

}  // namespace app
