#pragma once
// The "Speed Limiter" page of the progress window: the download's own speed limit (and, for a
// torrent, its upload limit) edited in the window's state; a change is written as a request the
// window hands to the App. The limiter fields are filled from the download the first time the
// page is drawn. Also the "Hide tab" button both optional pages carry. At the body origin. UI
// thread, inside the window's frame.
#include <cstdint>
#include <optional>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "ui/dialog/dialog_runner.h"

namespace progress {

struct LimiterLive {
  bool downloading = false;
  double rate = 0;                                  // bytes per second of the running job
  std::optional<std::uint64_t> job_limit{};         // the running job's own limit, when it tells one
};

void limiter_page(dialog::BodyContext& b, app::ProgressWindow& w, const store::Item& item, const LimiterLive& live);

// The left edge of "Hide tab" (window units before mirroring), which widens with its caption.
[[nodiscard]] float hide_tab_left(const dialog::BodyContext& b);
// "Hide tab" at the right end of the pages' bottom row; true when pressed in this frame.
[[nodiscard]] bool hide_tab_button(dialog::BodyContext& b);

}  // namespace progress
