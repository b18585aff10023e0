#include "ipc/internal/os_error.h"

#include <cerrno>
#include <clocale>
#include <cstring>
#include <locale.h>

namespace ipc::internal {

std::string os_error_text(const std::error_code& error) {
  if (error.category() != std::system_category() && error.category() != std::generic_category()) {
    return error.message();
  }
  // A C locale of our own, so the text does not follow the user's language setting.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  const char* text = c_locale != locale_t{} ? strerror_l(error.value(), c_locale) : nullptr;
  std::string out = text != nullptr ? text : error.message();
  return out + " (os error " + std::to_string(error.value()) + ")";
}

std::error_code last_os_error() { return {errno, std::system_category()}; }

}  // namespace ipc::internal
