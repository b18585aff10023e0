#pragma once
// The check of a finished file against a typed checksum, on a worker thread of its own ("checksum")
// that is not joined: files can be many gigabytes. The worker computes the digest, stores it (or
// the error's text) in the slot under its lock and asks for a new frame; it touches nothing else.

#include <filesystem>
#include <functional>
#include <memory>

#include "app/checksum/checksum_dialog.h"

namespace checksum {

// Starts the worker; the slot should hold the running state. `wake` is called on the worker once
// the result is in the slot. A thread that cannot be started fails the check at once.
void check_file_thread(std::filesystem::path file, verify::HashAlgo algorithm, std::shared_ptr<CheckSlot> slot,
                       std::function<void()> wake);

}  // namespace checksum
