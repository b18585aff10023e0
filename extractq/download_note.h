#pragma once
// The note the extraction queue leaves in a download's log ("Extracted 3 files to ..."): it goes to
// the first download of a job, and is dropped when that download has left the list meanwhile.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "store/list_records.h"

namespace extractq {

// The list's download with this id, or null when it is no longer in the list.
using FindDownload = std::function<store::Item*(std::uint64_t id)>;

// Appends (`now` in whole seconds since 1970, 0 before that; `note`) to the log of the download
// named by the first of `ids`, dropping its oldest entry when it holds 50. False, and nothing
// changed, when `ids` is empty or that download is gone. UI thread (the list's owner).
bool note_on_download(std::span<const std::uint64_t> ids, const FindDownload& find, std::string note,
                      std::chrono::system_clock::time_point now);

}  // namespace extractq
