/*
 * Holds the fixed table of dialog windows and answers lookups against it. The table is built at
 * compile time and never changes, so both functions read it without locking or set-up, and the
 * text they hand out stays valid for the whole run. Entries are filled by position, in the order
 * of DialogKind's fields: two neighbouring flags swapped by mistake still compile, and flags left
 * off the end are false. The rows are in no order the lookup relies on, since it scans them all
 * until an exact id turns up.
 */
#include "ui/dialog/dialog_table.h"

#include <array>

namespace dialog {
namespace {

// id, title, other title, width, height, grows, minimise, opens by itself, shown on top
constexpr std::array kKinds{
    DialogKind{"about", "About Zaro Download", "", 420, 236, true, false},
    DialogKind{"add-torrent", "Add torrent", "", 600, 460, false, false},
    DialogKind{"add-trackers", "Add trackers", "", 460, 250, false, false},
    DialogKind{"add-url", "Enter new address to download", "", 560, 93, false, false},
    DialogKind{"archive-password", "Archive password", "", 380, 112, false, false, true},
    DialogKind{"batch", "Batch download", "", 474, 387, false, false},
    DialogKind{"category-edit", "Add category", "Category properties", 420, 196, false, false},
    DialogKind{"checksum-", "Verify checksum", "", 430, 118, true, false},
    DialogKind{"complete-", "Download complete", "", 455, 215, false, false, true},
    DialogKind{"confirm-", "", "", 400, 96, true, false},
    DialogKind{"confirm-delete", "Confirm deletion of downloads", "", 374, 146, true, false},
    DialogKind{"create-folder", "Create folder", "", 420, 128, false, false},
    DialogKind{"delete-category", "Delete category", "", 500, 150, true, false},
    DialogKind{"duplicate", "Duplicate download link", "", 460, 156, false, false},
    DialogKind{"existing-files", "Files already there", "", 460, 206, false, false},
    DialogKind{"extension", "Add Zaro Download to your browser", "", 520, 204, true, false},
    DialogKind{"file-info", "Download File Info", "", 570, 234, true, false},
    DialogKind{"find", "Find file", "", 345, 241, false, false},
    DialogKind{"gallery-page", "Download a gallery", "", 500, 214, false, false},
    DialogKind{"grabber", "Link grabber", "", 640, 476, false, true},
    DialogKind{"helpers", "Get ready for video downloads", "", 520, 0, true, false},
    DialogKind{"language", "Language", "Choose a language", 380, 452, false, false},
    DialogKind{"limit-notice", "Download limits", "", 420, 90, false, false, true},
    DialogKind{"needs-7zip", "7-Zip needed", "", 400, 118, false, false, true},
    DialogKind{"notice", "", "", 0, 80, true, false},
    DialogKind{"opt-account", "Add an account", "", 420, 300, false, false},
    DialogKind{"opt-addresses", "Addresses left to the browser", "", 420, 230, false, false},
    DialogKind{"opt-dns", "DNS settings", "", 400, 312, false, false},
    DialogKind{"opt-exception", "New exception", "Edit exception", 300, 118, false, false},
    DialogKind{"opt-keys", "Keys", "", 400, 160, false, false},
    DialogKind{"opt-login", "New login", "Edit login", 300, 150, false, false},
    DialogKind{"opt-pair", "Pair a device", "", 360, 420, false, false},
    DialogKind{"opt-panels", "Download panels", "", 380, 190, false, false},
    DialogKind{"opt-test", "Test browser integration", "", 440, 0, true, false},
    DialogKind{"options", "Zaro Download Configuration", "", 430, 506, false, false},
    DialogKind{"properties-", "File Properties", "", 477, 420, false, false},
    DialogKind{"queue-name", "Enter queue name", "", 279, 120, false, false},
    DialogKind{"queue-pick", "Download later", "", 340, 110, false, false},
    DialogKind{"rss", "RSS feeds", "", 760, 500, false, true},
    DialogKind{"safari-steps", "Add the extension to Safari", "", 520, 392, true, false},
    DialogKind{"scheduler", "Scheduler", "", 651, 505, false, false},
    DialogKind{"shortcuts", "Keyboard shortcuts", "", 520, 522, false, false},
    DialogKind{"social-media", "Social media downloader", "", 820, 620, false, false},
    DialogKind{"speed-settings", "Speed Limiter settings", "", 453, 197, true, false},
    DialogKind{"tell-a-friend", "Tell a friend", "", 420, 168, true, false},
    DialogKind{"torrent-files-", "Torrent files", "", 548, 430, false, false},
    DialogKind{"torrent-settings", "Torrent settings", "", 470, 492, false, false},
    DialogKind{"turn-off", "Zaro Download", "", 374, 100, false, false, true, true},
    DialogKind{"updates", "Check for updates", "", 440, 96, false, false},
    DialogKind{"video-helpers", "Helpers", "", 500, 292, false, false},
    DialogKind{"video-page", "Download video from a page", "", 500, 391, false, false},
};

}  // namespace

// A view of the table itself, not a copy: it needs no owner and can be kept.
std::span<const DialogKind> dialog_kinds() { return kKinds; }

// One pass does both searches: an exact id ends it at once, while the best prefix is only
// remembered until the end. So "confirm-delete" first notes "confirm-" and then returns its own
// entry, 374 by 146, while "confirm-Redownload" ends with "confirm-", 400 by 96. An empty id
// matches nothing. The result is a copy whose texts still point at the table's literals.
std::optional<DialogKind> dialog_kind(std::string_view id) {
  const DialogKind* best = nullptr;
  for (const DialogKind& k : kKinds) {
    if (k.id == id) return k;
    // The final '-' is what makes an entry a prefix: "find" does not stand for "find-2", and
    // "confirm-delete-2" falls to "confirm-", not to "confirm-delete". Comparing lengths keeps the
    // choice independent of row order if one prefix ever begins another.
    if (k.id.ends_with('-') && id.starts_with(k.id) && (!best || k.id.size() > best->id.size())) best = &k;
  }
  // Reached only when no entry has the id exactly; with no prefix either, the caller gets nothing
  // and must handle it.
  if (!best) return std::nullopt;
  return *best;
}

}  // namespace dialog
