#include "errors/error_texts.h"

namespace errors {

// The engine cleans the texts it logs by the same rule.
std::string clean_system_text(std::string_view text) { return download::strip_os_error_code(text); }

}  // namespace errors
