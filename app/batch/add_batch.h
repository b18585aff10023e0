#pragma once
// Adding the downloads of an accepted batch: one list entry per address, named from the address,
// in its category's folder, under a name that no file in that folder (part and state files
// included) and no download of the list already uses. UI thread; lists each folder once.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/url.h"

namespace app {

struct App;

// Adds each address in order with the login (user, password) when given, the log line "Added by
// batch download", and puts the new downloads into the main download queue; none starts here.
// Returns the new ids in order.
std::vector<std::uint64_t> add_batch_downloads(App& app, std::span<const url::Url> addresses,
                                               const std::optional<std::pair<std::string, std::string>>& login);

}  // namespace app
