#pragma once
// The download list's rows as the driver and screen readers reach them: each row's widget id, and
// the row asked to be pressed or scrolled into view in this frame. UI thread, inside the list's
// toolkit window.
#include <cstdint>
#include <utility>

namespace winui {

// The widget id of the download list's row `index`, made from ("download-row", index).
[[nodiscard]] std::uint32_t download_row_id(std::uint64_t index);

// The first index in [first, count) whose row a press or a scroll-into-view request targets in
// this frame: (true, index), else (false, count).
[[nodiscard]] std::pair<bool, std::uint64_t> row_action_target(std::uint64_t first, std::uint64_t count);

}  // namespace winui
