#pragma once
// The rules that run on the grabber's state: adding a batch, packages, duplicates, web pages, the
// rows shown and the result of a confirmation. UI thread; pure apart from the state.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "feeds/grabber/grabber_state.h"

namespace grabber {

// Adds the records in order: addresses that do not parse and links already in the grabber are
// dropped; a link whose address is among `listed` (normalised addresses of the download list)
// arrives unchecked in the "Already in the list" package. The source text joins the source line.
// One pass over the batch and the links there already, then one refresh of the packages it joined.
void add_links(GrabberState& state, const std::vector<LinkRecord>& records, std::string_view source,
               const std::unordered_set<std::string>& listed);
// The same for a batch too large for one frame: the source joins at once, the records wait behind
// any queued before them and are added by add_queued_links.
void queue_links(GrabberState& state, std::vector<LinkRecord> records, std::string_view source,
                 std::unordered_set<std::string> listed);
// Adds up to `budget` queued records, in order; the packages they joined are refreshed once the
// queue is empty. Whether records are still queued.
bool add_queued_links(GrabberState& state, std::size_t budget);
// While records are queued: how many of the queued batches' records were added, and their total.
[[nodiscard]] std::optional<std::pair<std::size_t, std::size_t>> queued_progress(const GrabberState& state);
// The six sample links (a shown grabber without a real batch), with their sizes and statuses.
void add_sample_links(GrabberState& state);

[[nodiscard]] PackageKey package_of_link(const url::Url& address, std::string_view name,
                                         const std::optional<std::string>& referer);
[[nodiscard]] std::size_t find_or_add_package(GrabberState& state, const PackageKey& key);
// Recomputes the folder and the extract choice from the package's names unless the user set them.
void refresh_package(GrabberState& state, std::size_t package);
// The same for several packages in one walk over the links.
void refresh_packages(GrabberState& state, const std::vector<std::size_t>& packages);
// Equal once their fragments are dropped (parsing already normalised the rest).
[[nodiscard]] bool same_link(const url::Url& a, const url::Url& b);
[[nodiscard]] bool is_web_page(std::string_view name);
[[nodiscard]] bool is_visible(const GrabberState& state, const GrabbedLink& link);
[[nodiscard]] std::vector<Row> visible_rows(const GrabberState& state);
// Visible links, and the visible links that are checked.
[[nodiscard]] std::pair<std::size_t, std::size_t> link_counts(const GrabberState& state);
// The package's checked and visible links with its choices, or nothing when it has none.
[[nodiscard]] std::optional<ChosenPackage> chosen_package(const GrabberState& state, std::size_t package);
// Adds `source` to the ", "-separated source line unless it is empty or already there.
void join_source(GrabberState& state, std::string_view source);

// The file name a link is shown and saved under: the address's, made safe; "download" for an
// address whose path ends in "/".
[[nodiscard]] std::string link_name(const url::Url& address);

}  // namespace grabber
