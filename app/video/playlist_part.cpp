/*
 * Keeps a playlist's entries and check marks in step with a listing that runs in the background.
 * load_entries_page starts a listing, poll_listing is called repeatedly to move its finds into the
 * part until it returns false, and stop_listing ends it early. Entries and checked grow together,
 * and chosen equals the number of set marks; the functions here rely on both.
 */
#include "app/video/playlist_part.h"
#include "errors/error_texts.h"

#include <fmt/format.h>

#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "tools/process/tool_error.h"

namespace videodlg {

PlaylistPart new_playlist_part(std::optional<std::uint64_t> total, std::filesystem::path program, std::string address,
                               proc::PageRequest details, std::string title) {
  PlaylistPart part;
  part.total = total;
  // A known total means one listing to the end; an unknown one means pages of kPageEntries.
  part.one_page = !total.has_value();
  part.program = std::move(program);
  part.address = std::move(address);
  part.details = std::move(details);
  part.title = std::move(title);
  return part;
}

void load_entries_page(PlaylistPart& part, std::uint64_t first) {
  // Only the state of the previous listing is cleared. Entries, marks and chosen stay, so a
  // further page is added behind the earlier ones.
  part.listing.reset();
  part.taken = 0;
  part.more = false;
  part.message.reset();
  // The range includes both ends: first = 51 gives last = 100.
  const std::optional<std::uint64_t> last =
      part.one_page ? std::optional<std::uint64_t>(first + kPageEntries - 1) : std::nullopt;
  auto listing = playlist::list_entries(part.program, part.address, part.details, first, last);
  if (!listing) {
    part.message = errors::tool_run_error_text(listing.error());
    return;
  }
  part.listing.emplace(std::move(*listing));
}

bool poll_listing(PlaylistPart& part) {
  if (!part.listing) return false;
  // Read before the entries: a find that arrives in between is still taken below. In the other
  // order, a done status could drop it when the listing is reset.
  const playlist::ListingStatus status = part.listing->status();
  for (auto& entry : part.listing->entries_since(part.taken)) {
    ++part.taken;
    // Entries past the limit are dropped but still counted in taken, so the next poll does not ask
    // for them again.
    if (part.entries.size() >= playlist::kMaxEntries) continue;
    const bool on = !entry.unavailable;
    part.entries.push_back(std::move(entry));
    part.checked.push_back(on);
    if (on) ++part.chosen;
  }
  if (!part.total) part.total = status.count;
  if (part.title.find_first_not_of(" \t\r\n") == std::string::npos && status.title) part.title = *status.title;
  if (!status.done) return true;

  const std::size_t listed = part.entries.size(), page = part.taken;
  part.capped = part.capped || status.limit_reached;
  const bool failed = status.error.has_value();
  if (listed >= playlist::kMaxEntries) {
    part.more = false;
  } else if (!part.one_page) {
    part.more = part.total && listed < *part.total;
  } else if (page >= kPageEntries) {
    part.more = !part.total || listed < *part.total || failed;
  } else {
    part.more = failed;
  }
  if (!failed) {
    part.message =
        listed > 0 ? std::nullopt : std::optional<std::string>(std::string(i18n::tr("This list has no videos")));
  } else if (listed > 0) {
    part.message = intl::fill_placeholders(i18n::tr("Listing stopped after {n} videos: {error}"),
                                           {{"n", std::to_string(listed)}, {"error", *status.error}});
  } else {
    part.message = *status.error;
  }
  part.listing.reset();
  return false;
}

void stop_listing(PlaylistPart& part) {
  if (!part.listing) return;
  part.listing->stop();
  part.listing.reset();
  const std::size_t listed = part.entries.size();
  // A stopped page says nothing about the list's end, so in page mode more is offered whatever the
  // count, up to the limit. With a total of 120 and 80 listed, more is true as well.
  part.more = listed < playlist::kMaxEntries && (part.one_page || (part.total && listed < *part.total));
}

// An index out of range or an unavailable entry is ignored, so an unavailable entry can't gain a
// mark here.
void toggle_entry(PlaylistPart& part, std::size_t index) {
  if (index >= part.entries.size() || part.entries[index].unavailable) return;
  part.checked[index] = !part.checked[index];
  part.chosen = part.checked[index] ? part.chosen + 1 : part.chosen - 1;
}

// Counts chosen afresh from zero; each mark adds 1 or 0, and unavailable entries stay unmarked
// even when `on` is true.
void check_all(PlaylistPart& part, bool on) {
  part.chosen = 0;
  for (std::size_t i = 0; i < part.entries.size() && i < part.checked.size(); ++i) {
    part.checked[i] = on && !part.entries[i].unavailable;
    part.chosen += part.checked[i];
  }
}

}  // namespace videodlg
