/*
 * Builds one log line from an unlocked link's details, with a fixed text for a missing file name,
 * size or host so that the sentence keeps its shape.
 */
#include "engine/transfer/unlocked_message.h"

#include "engine/files/disk.h"

namespace download {

std::string unlocked_message(std::string_view service, const UnlockInfo& info) {
  const std::string file = info.file_name ? *info.file_name : "?";
  const std::string size = info.size ? disk::size_text(*info.size) : "size unknown";
  const std::string host = info.address.host().empty() ? "?" : std::string(info.address.host());
  return "Unlocked through " + std::string(service) + ": " + file + " (" + size + "), from " + host;
}

}  // namespace download
