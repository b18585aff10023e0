/*
 * Hands out the ZD_SOURCE_REVISION text fixed when the program is compiled.
 */
#include "app/help/source_revision.h"

namespace help {

std::string_view source_revision() { return ZD_SOURCE_REVISION; }

}  // namespace help
