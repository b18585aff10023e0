#pragma once
// A move or rename of a finished file on a worker thread, as the App's record holds it.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace app {

// A move or rename of a finished file, done on a worker thread; the logic step takes the outcome.
struct MoveJob {
  struct Outcome {
    std::mutex lock;
    bool done = false;
    std::optional<std::string> error;  // set on failure
  };
  std::uint64_t id = 0;
  std::filesystem::path to;
  std::optional<std::filesystem::path> torrent_folder;  // a torrent download's folder once moved
  std::shared_ptr<Outcome> outcome = std::make_shared<Outcome>();
};

}  // namespace app
