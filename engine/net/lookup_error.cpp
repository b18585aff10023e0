/*
 * Turns a lookup failure into one line of user text, chosen by the variant alternative it holds.
 */
#include "engine/net/lookup_error.h"

#include <type_traits>

namespace dns {

std::string display_lookup_error(const LookupError& error) {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, LookupError::ResolverFailed>) {
          return e.resolver + ": " + e.error;
        } else if constexpr (std::is_same_v<T, LookupError::LookupFailed>) {
          return "couldn't look up " + e.name + " with " + e.resolver + ": " + e.error;
        } else if constexpr (std::is_same_v<T, LookupError::NoSuchName>) {
          return e.server + " says " + e.name + " doesn't exist";
        } else {
          // Only AdapterProblem is left for this branch; a new alternative would also land here,
          // and would need an `error` that display_adapter_error accepts.
          return net::display_adapter_error(e.error);
        }
      },
      error.value);
}

}  // namespace dns
