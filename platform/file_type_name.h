#pragma once
// The desktop's name for the type of a file, guessed from its name by the shared MIME database
// ("PDF document" for "report.pdf"), in the desktop's language. Any thread.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// None when the database does not know the name's type (no extension, or one it has no entry for).
[[nodiscard]] std::optional<std::string> file_type_name(std::string_view file_name);

}  // namespace platform
