#pragma once
// What of a torrent has reached its files. The engine counts a piece as had once its hash passes,
// while its blocks may still wait in memory to be written; a flush asked for after that comes back
// once they are. A finished torrent counts as finished, and a piece map is saved, only after such a
// flush, so that nobody opens a file that is still being written and a crash never leaves a map
// that claims pieces the files lack.

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace torrent::internal {

class DiskFlushes {
 public:
  using Ask = std::function<void()>;

  // Whether everything the torrent had when it was first seen finished is written. The first call
  // after `unsettle` asks for a flush through `ask`.
  bool finished_written(const std::string& key, const Ask& ask);
  // The torrent is no longer finished, or its chosen files changed: the next finish is flushed anew.
  void unsettle(const std::string& key);

  // Keeps `pieces` (the torrent's passed pieces) to be saved once a flush asked for now returns.
  void hold_piece_map(const std::string& key, std::vector<bool> pieces, const Ask& ask);
  // The held piece maps whose flush has returned, taken out.
  [[nodiscard]] std::map<std::string, std::vector<bool>> take_written_maps();

  // A flush asked for `key` came back. Flushes of one torrent return in the order they were asked.
  void answered(const std::string& key);
  // The torrent left the session.
  void drop(const std::string& key);

 private:
  struct Record {
    std::uint64_t asked = 0;
    std::uint64_t answered = 0;
    std::uint64_t finish_ask = 0;  // the flush that settles the finish; 0 before the finish is seen
    std::uint64_t map_ask = 0;     // the flush the held map waits for
    std::vector<bool> map;
  };

  std::mutex mutex_;
  std::map<std::string, Record, std::less<>> records_;
};

}  // namespace torrent::internal
