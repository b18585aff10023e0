#pragma once
// The cell texts of one row of the download list, in column order, with the keys the column
// filters and icons use. What a cell shows is what its filter matches. Any thread (the texts
// follow the current UI language and regional formats).

#include <cstdint>
#include <optional>
#include <string>

#include "texts/status_text.h"
#include "store/list_records.h"

namespace app {

// What a row needs of the download's running job.
struct RowJob {
  double speed = 0;                         // bytes per second
  std::optional<std::uint32_t> peers;     // torrents
  launch::StatusInput::Job status{};
  // While no connection receives: the error a connection waits to try again after, as shown.
  std::optional<std::string> retrying;
};

struct RowFacts {
  bool queued = false;      // the id is in some queue
  bool extracting = false;  // its archive is being extracted now
  bool listing = false;     // its magnet link's details are being fetched
  std::optional<RowJob> job;
  // A torrent's data being checked while it has no job: bytes checked, of all.
  std::optional<launch::StatusInput::ByteCounts> disk_check;
  // A running torrent's word of its session: the listening port another program holds.
  std::string note{};
};

struct RowTexts {
  std::string extension;  // after the name's last '.', ASCII lower case
  std::string file_name;
  std::string q;  // always empty: the list draws the queue mark
  std::string size;
  std::string status;
  std::string time_left;
  std::string transfer_rate;
  std::string last_try;
  std::string description;
  std::string added;
  std::string source;  // "Web" or "Torrent"
  std::string peers;
  std::string share_ratio;
  std::string state_key;  // "Waiting", "Downloading", "Stopped", "Complete", "Error"
  bool queued = false;
  bool operator==(const RowTexts&) const = default;
};

[[nodiscard]] RowTexts row_texts(const store::Item& item, const RowFacts& facts);

// Why the download failed, worded in the UI language of the moment when its kind is known, else
// as it was stored; none when no reason is stored.
[[nodiscard]] std::optional<std::string> failure_text(const store::Item& item);

// The extension as the list shows it: "gz" for "a.TAR.GZ", empty without a dot or after a final one.
[[nodiscard]] std::string file_extension(std::string_view file_name);

// The status-text input of a download and its job.
[[nodiscard]] launch::StatusInput status_input(const store::Item& item, const std::optional<RowJob>& job);

}  // namespace app
