#pragma once
// The App's side of the link grabber: a fresh grabber state from the settings, the addresses
// already in the list, pasted text and pages read into link records, and the per-frame online
// checks. UI thread.

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/app.h"
#include "feeds/grabber/grabber_state.h"

namespace app {

// Empty, with the base folder, the category folders, "Hide web pages" and the delete choice of
// new packages taken from the App and its settings now.
[[nodiscard]] grabber::GrabberState new_grabber_state(const App& app);
// The address of every download in the list, in its written (normalised) form.
[[nodiscard]] std::unordered_set<std::string> listed_addresses(const App& app);
// The links of a pasted text, a list file or a web page, with the headers a list file names.
[[nodiscard]] std::vector<grabber::LinkRecord> link_records(std::string_view text);
// Ctrl+V in the grabber: the text's links with the source "Pasted"; never marked as listed.
void add_pasted_links(grabber::GrabberState& state, std::string_view text);

// Opens the link grabber when it is closed (a fresh state) and adds `records` under `source`;
// addresses already in the download list arrive marked as listed. A batch of more than
// kLinksPerFrame records is queued and added over the next frames (step_queued_links).
void open_grabber_with(App& app, std::string_view source, const std::vector<grabber::LinkRecord>& records);
inline constexpr std::size_t kLinksPerFrame = 2000;

// Once per frame while the grabber is open: adds the next kLinksPerFrame queued records and asks
// for the next frame at once while more wait. True while records are queued.
bool step_queued_links(App& app, grabber::GrabberState& state);

// Once per frame while the grabber is open: takes finished checks, then, when grabber_check is on,
// starts the next ones on the App's runtime with each link's request settings. True while any
// link is being checked (the caller draws again within 250 ms).
bool step_link_checks(App& app, grabber::GrabberState& state);

}  // namespace app
