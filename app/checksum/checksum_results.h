#pragma once
// What the App does with the checksum windows' answers: a typed checksum stored with its download
// for the check at the end of the download, and the result of a check whose window closed while
// it ran, told in a notice once it ends. UI thread.

#include <cstdint>

#include "app/checksum/checksum_dialog.h"

namespace checksum {

// The download's checksum becomes `hash`; its log gains "Expected checksum set ({algorithm})" and
// the list is marked changed. Nothing when the download is gone.
void save_expected_checksum(app::App& app, std::uint64_t item_id, const verify::Hash& hash);

// A window closes while its check runs: the check's result is to be reported.
void report_when_done(app::App& app, CheckReport report);
// The reports whose checks ended become notices ("Verify checksum"); the others wait.
void take_finished_reports(app::App& app);

}  // namespace checksum
