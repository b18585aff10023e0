#include "app/exchange/list_exchange.h"

#include "app/exchange/list_files.h"

namespace app {

void export_list_pick(App& app, const std::filesystem::path& path, bool vu2) {
  std::vector<transfer::ExportRow> rows;
  rows.reserve(app.items.size());
  for (const auto& entry : app.items) {
    transfer::ExportRow row{.address = entry.item.url.href()};
    if (entry.hand_off) {
      row.referer = entry.hand_off->referer;
      row.cookie = entry.hand_off->cookies;
      row.user_agent = entry.hand_off->user_agent;
    }
    rows.push_back(std::move(row));
  }
  const auto written = exchange::write_list_file(path, rows, vu2 ? exchange::ListFormat::vu2 : exchange::ListFormat::txt);
  if (!written) app.notice = Notice{.title = exchange::export_title(), .text = written.error()};
}

void import_list_pick(App& app, const std::filesystem::path& path) {
  auto read = exchange::read_list_file(path);
  if (!read) {
    app.notice = Notice{.title = exchange::import_title(), .text = read.error()};
    return;
  }
  if (!app.grabber) app.grabber = GrabberWindow{.source_title = read->source, .entries = {}};
  for (auto& entry : read->entries)
    app.grabber->entries.push_back(GrabberEntry{.link = std::move(entry.address),
                                                .referer = std::move(entry.referer),
                                                .user_agent = std::move(entry.user_agent),
                                                .cookies = std::move(entry.cookie),
                                                .is_private = false});
}

}  // namespace app
