#pragma once
// The list's addresses, as the duplicate check compares them (whole addresses, character for
// character), each with the downloads that carry it: a hand-off finds the download it repeats
// without walking the list. Rows appended to the list are taken in at the next look-up; rows
// removed are noticed there (the last row taken in moved or went) and dropped as their ids are
// found missing; an address changed in place is told with `address_changed`. UI thread.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/app.h"

namespace app {

struct ListedAddresses {
  std::unordered_map<std::string, std::vector<std::uint64_t>> ids;  // each address's downloads
  std::size_t rows = 0;         // rows of the list taken in
  std::uint64_t last_id = 0;    // the id of the last of them
};

// The first download in list order whose address is `href`, or null: the same download a walk
// of the list from its top finds.
[[nodiscard]] ListEntry* listed_address(App& app, const std::string& href);

// After the address of download `id` changed in place (its properties).
void address_changed(App& app, std::uint64_t id);

}  // namespace app
