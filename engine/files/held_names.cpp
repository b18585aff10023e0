/*
 * Scans the shared list without a lock, comparing names exactly, letter case included.
 */
#include "engine/files/held_names.h"

namespace download {

bool HeldNames::empty() const {
  return !names || names->empty() || (names->size() == 1 && own == 0);
}

bool HeldNames::holds(std::string_view name) const {
  if (!names) return false;
  // An `own` of kNone equals no index, so every entry counts.
  for (std::size_t i = 0; i < names->size(); ++i)
    if (i != own && (*names)[i] == name) return true;
  return false;
}

}  // namespace download
