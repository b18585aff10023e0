#pragma once
// A duplicate added to overwrite a listed download. The listed download and its file stay until the
// new download is accepted (Start or Later in the file-information window, or an add without the
// window); then the listed row leaves the list and the new download takes its finished file's place
// when it completes, as a redownload does. A new download cancelled before that leaves the list and
// the disk as they were. UI thread.

#include <cstdint>

#include "app/app.h"

namespace app {

// The new download `added` was accepted; `overwritten` is the listed download it is to replace (0:
// none). A finished file is replaced only by a download into its folder under the name proposed for
// it (or the same name): one the user sent elsewhere or named otherwise leaves the listed download
// alone. An unfinished listed download that is not running leaves the list with its part files; a
// running one is not touched.
void settle_overwrite(App& app, std::uint64_t added, std::uint64_t overwritten, bool proposed_name);

}  // namespace app
