/*
 * Rejects a wrong length before copying, then lower-cases, so both spellings of a hash give one
 * key.
 */
#include "torrent/torrent_key.h"

#include "core/ascii.h"

namespace torrent {

std::optional<std::string> normal_key(std::string_view text) {
  if (text.size() != 40 && text.size() != 64) return std::nullopt;
  std::string out = ascii::lower(text);
  for (const char c : out) {
    // Upper case is gone by now, so a-f is enough.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
  }
  return out;
}

}  // namespace torrent
