#pragma once
// The source revision the program was built from (what git said of the checkout when the build
// was configured), "unknown" when the build carries none.

#include <string_view>

namespace help {

[[nodiscard]] std::string_view source_revision();

}  // namespace help
