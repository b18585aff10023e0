#pragma once
// The program's own catalogue, beside the one i18n::catalogue() gives (which a test may replace).

#include "i18n/catalogue.h"

namespace i18n {

// The packed catalogues built into the program, every shipped language offered, whatever catalogue
// a test made current; built on first use (problems printed as "translations: ..." lines).
[[nodiscard]] intl::Catalogue& program_catalogue();

}  // namespace i18n
