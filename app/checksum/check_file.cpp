/*
 * A detached thread computes a file's digest and leaves the outcome in a shared slot, which the UI
 * reads under the same lock.
 */
#include "app/checksum/check_file.h"

#include <pthread.h>

#include <system_error>
#include <thread>
#include <utility>

#include "engine/files/verify.h"

namespace checksum {
namespace {

void store_result(CheckSlot& slot, CheckState state) {
  std::lock_guard lock(slot.lock);
  slot.state = std::move(state);
}

void check_worker(const std::filesystem::path& file, verify::HashAlgo algorithm, CheckSlot& slot) {
  pthread_setname_np(pthread_self(), "checksum");
  auto digest = verify::file_digest(file, algorithm);
  if (digest) {
    store_result(slot, CheckState{.kind = CheckState::Kind::done, .digest = std::move(*digest)});
  } else {
    store_result(slot, CheckState{.kind = CheckState::Kind::failed, .error = digest.error().message});
  }
}

}  // namespace

// The thread holds its own share of the slot, so closing the window during a long check leaves the
// worker a valid place to write.
void check_file_thread(std::filesystem::path file, verify::HashAlgo algorithm, std::shared_ptr<CheckSlot> slot,
                       std::function<void()> wake) {
  try {
    // Slot and wake are copied, not moved, because the handler below still needs them when the
    // thread cannot start.
    std::thread([file = std::move(file), algorithm, slot, wake] {
      check_worker(file, algorithm, *slot);
      // Called after the slot's lock is released, so the frame it asks for finds the result and
      // can take the lock.
      if (wake) wake();
    }).detach();
  } catch (const std::system_error& e) {
    store_result(*slot, CheckState{.kind = CheckState::Kind::failed, .error = e.what()});
    if (wake) wake();
  }
}

}  // namespace checksum
