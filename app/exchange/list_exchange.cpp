/*
 * Carries data between the App's list and the list files: export flattens each download into a
 * row, import turns each entry read into a grabber record. Either way a failure becomes a notice,
 * and a successful export shows nothing here.
 */
#include "app/exchange/list_exchange.h"
#include "app/slots/window_slots.h"

#include "app/exchange/list_files.h"
#include "app/feeds/grabber_intake.h"

namespace app {

void export_list_pick(App& app, const std::filesystem::path& path, bool vu2) {
  std::vector<transfer::ExportRow> rows;
  rows.reserve(app.items.size());
  for (const auto& entry : app.items) {
    transfer::ExportRow row{.address = entry.item.url.href()};
    // Only a download that came with hand-off details has headers to export; the others keep just
    // their address.
    if (entry.hand_off) {
      row.referer = entry.hand_off->referer;
      row.cookie = entry.hand_off->cookies;
      row.user_agent = entry.hand_off->user_agent;
    }
    rows.push_back(std::move(row));
  }
  // The rows carry the headers in both formats; the txt writer leaves them out.
  const auto written = exchange::write_list_file(path, rows, vu2 ? exchange::ListFormat::vu2 : exchange::ListFormat::txt);
  if (!written) app.slots->notice = Notice{.title = exchange::export_title(), .text = written.error()};
}

void import_list_pick(App& app, const std::filesystem::path& path) {
  auto read = exchange::read_list_file(path);
  if (!read) {
    app.slots->notice = Notice{.title = exchange::import_title(), .text = read.error()};
    return;
  }
  // Reached only with at least one entry, since a file without addresses comes back as an error.
  // The list format has no private-window mark, so each record states false.
  std::vector<grabber::LinkRecord> records;
  for (auto& entry : read->entries)
    records.push_back(grabber::LinkRecord{.address = std::move(entry.address),
                                          .referer = std::move(entry.referer),
                                          .cookie = std::move(entry.cookie),
                                          .user_agent = std::move(entry.user_agent),
                                          .private_window = false});
  open_grabber_with(app, read->source, records);
}

}  // namespace app
