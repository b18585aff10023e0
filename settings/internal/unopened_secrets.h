#pragma once
// Stored secret texts that could not be opened when they were read (sealed for another user or
// machine, damaged, or sealed on Windows). The next save writes them back unchanged while the
// field stays empty, so a secret that cannot be opened here is never erased by a save. Any thread.
#include <optional>
#include <string>
#include <string_view>

#include "settings/secrets.h"

namespace secrets::detail {

void remember_unopened(std::string_view key, std::string_view stored, OpenFailure why);
[[nodiscard]] std::optional<std::string> unopened_stored_text(std::string_view key);
void forget_unopened(std::string_view key);

}  // namespace secrets::detail
