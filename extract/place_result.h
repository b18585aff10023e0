#pragma once
// Moving a finished extraction from its temporary folder into the destination. Nothing that is
// already there is ever overwritten: a taken name gets " (n)" before its extension.

#include <cstdint>
#include <filesystem>
#include <string>

#include "extract/temp_folder.h"
#include "extract/tree_walk.h"

namespace extract::safe {

// Where the contents go (the setting extract_subfolder).
enum class Placing : std::uint8_t {
  folder_when_several = 0,  // into a folder named after the archive when it holds several things
  always_folder = 1,
  straight = 2,             // and every other value
};
[[nodiscard]] Placing placing_from(std::uint8_t setting);

struct Placed {
  std::filesystem::path folder{};  // the new folder, or the destination
  std::uint64_t files = 0;
  std::uint64_t numbered = 0;  // top-level items renamed because their name was taken
};

// Consumes the temporary folder; what is left in it is removed, also on failure (items already
// moved stay). Io on failure. Blocking.
[[nodiscard]] Result<Placed> place_result(TempFolder temp, const std::string& folder_name, Placing placing,
                                          const FileCallback& on_file);

}  // namespace extract::safe
