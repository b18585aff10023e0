/*
 * State of the checksum windows: one per download, prefilled with the stored checksum and given a
 * file only when the download is complete. A running check is seen through copies of its slot.
 */
#include "app/checksum/checksum_dialog.h"

#include <algorithm>

#include "app/app.h"
#include "app/slots/window_slots.h"

namespace checksum {

ChecksumDialog new_checksum_dialog(std::uint64_t item_id, const std::optional<verify::Hash>& stored,
                                   std::optional<std::filesystem::path> file) {
  ChecksumDialog dialog;
  dialog.item_id = item_id;
  if (stored) dialog.text = digest_hex(stored->value);
  dialog.file = std::move(file);
  return dialog;
}

std::string digest_hex(const std::vector<std::uint8_t>& digest) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(digest.size() * 2);
  for (const std::uint8_t byte : digest) {
    // High half first, and always two digits per byte: 175 gives "af" and 5 gives "05".
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 15]);
  }
  return out;
}

// None means no check was started. The state is copied under the lock because the worker may
// replace it at any moment.
std::optional<CheckState> read_check(const ChecksumDialog& dialog) {
  if (!dialog.check) return std::nullopt;
  std::lock_guard lock(dialog.check->lock);
  return dialog.check->state;
}

void open_checksum_window(app::App& app, std::uint64_t item_id) {
  const app::ListEntry* entry = app::find_entry(app, item_id);
  if (entry == nullptr) return;
  const bool open = std::any_of(app.slots->checksum_windows.begin(), app.slots->checksum_windows.end(),
                                [&](const ChecksumDialog& d) { return d.item_id == item_id; });
  if (open) return;
  std::optional<std::filesystem::path> file;
  // An unfinished download still gets a window, but with no file to check.
  if (entry->item.status == store::DownloadStatus::complete) file = entry->item.dest;
  app.slots->checksum_windows.push_back(new_checksum_dialog(item_id, entry->item.checksum, std::move(file)));
}

}  // namespace checksum
