#include "app/checksum/checksum_results.h"

#include <chrono>
#include <utility>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "store/category_model.h"

namespace checksum {

void save_expected_checksum(app::App& app, std::uint64_t item_id, const verify::Hash& hash) {
  app::ListEntry* entry = app::find_entry(app, item_id);
  if (entry == nullptr) return;
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(app.clocks.wall().time_since_epoch()).count();
  model::push_history(entry->item.log, now,
                      intl::fill_placeholders(i18n::tr("Expected checksum set ({algorithm})"),
                                              {{"algorithm", std::string(verify::display_name(hash.algo))}}));
  entry->item.checksum = hash;
  app.dirty = true;
}

void report_when_done(app::App& app, CheckReport report) { app.slots->checksum_reports.push_back(std::move(report)); }

void take_finished_reports(app::App& app) {
  std::erase_if(app.slots->checksum_reports, [&](const CheckReport& report) {
    CheckState state;
    {
      std::lock_guard lock(report.check->lock);
      state = report.check->state;
    }
    if (state.kind == CheckState::Kind::running) return false;
    const std::string algorithm(verify::display_name(report.expected.algo));
    std::string text;
    if (state.kind == CheckState::Kind::failed) {
      text = intl::fill_placeholders(i18n::tr("{file} could not be read to check it"), {{"file", report.file_name}});
    } else if (state.digest == report.expected.value) {
      text = intl::fill_placeholders(i18n::tr("{file}: the file matches its checksum ({algorithm})"),
                                     {{"file", report.file_name}, {"algorithm", algorithm}});
    } else {
      text = intl::fill_placeholders(i18n::tr("{file}: the file does NOT match its checksum ({algorithm})"),
                                     {{"file", report.file_name}, {"algorithm", algorithm}});
    }
    app.slots->queued_notices.push_back(app::Notice{.title = "Verify checksum", .text = std::move(text)});
    return true;
  });
}

}  // namespace checksum
