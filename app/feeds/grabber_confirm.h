#pragma once
// What the grabber's confirmation does to the list: each chosen link a new download in the main
// download queue, tagged with its package. UI thread.

#include <cstdint>
#include <vector>

#include "feeds/grabber/grabber_state.h"

namespace app {

struct App;

// Numbers the packages from one past the highest package id in the list; each link whose address
// parses goes into its package's folder, else its category's, under a name free on disk and in the
// list, with the link's referer, cookie, user agent and private flag, the log line "Added by Link
// grabber". With `start` and at least one download added, the main download queue starts. Returns
// the new ids in order.
std::vector<std::uint64_t> add_grabbed_packages(App& app, const std::vector<grabber::ChosenPackage>& packages,
                                                bool start);

}  // namespace app
