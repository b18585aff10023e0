#pragma once
// The short status text of a download (Status column, queue table, video and properties
// dialogs), in the current UI language.

#include <cstdint>
#include <optional>
#include <string>

namespace launch {

// What the text needs of a download and of its running job.
struct StatusInput {
  enum class State : std::uint8_t { queued, downloading, stopped, complete, error };
  struct ByteCounts {
    std::uint64_t checked = 0;
    std::uint64_t total = 0;
  };
  struct DebridProgress {
    std::string service;              // "Real-Debrid"
    std::optional<double> progress;   // fraction; nullopt until the service reports one
  };
  struct Job {
    bool has_snapshot = false;
    bool verifying = false;                        // the snapshot's phase is the verifying phase
    std::optional<ByteCounts> checked;             // the snapshot's check counts, when it carries them
    bool debrid_transfer = false;
    std::optional<DebridProgress> debrid_status;   // read under the transfer's lock; nullopt: no status yet
  };

  State state = State::queued;
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> size;
  bool torrent = false;
  std::optional<Job> job;
  std::optional<ByteCounts> disk_check;  // a check of the torrent's data under way without a job
};

[[nodiscard]] std::string status_text(const StatusInput& item);
// "{percent} at {service}" for a debrid transfer that reported a status.
[[nodiscard]] std::optional<std::string> remote_transfer_status_text(const StatusInput& item);
// "Checking {percent}" for a torrent whose data is being checked.
[[nodiscard]] std::optional<std::string> checking_status_text(const StatusInput& item);

}  // namespace launch
