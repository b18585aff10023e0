/*
 * Adds a timed line to one download's log, looking the download up by id at the moment of the
 * call, so no pointer to an item is kept between calls.
 */
#include "extractq/download_note.h"

#include <algorithm>

#include "store/category_model.h"

namespace extractq {

bool note_on_download(std::span<const std::uint64_t> ids, const FindDownload& find, std::string note,
                      std::chrono::system_clock::time_point now) {
  if (ids.empty()) return false;
  store::Item* item = find(ids.front());
  if (item == nullptr) return false;
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
  model::push_history(item->log, std::max<std::int64_t>(seconds, 0), std::move(note));
  return true;
}

}  // namespace extractq
