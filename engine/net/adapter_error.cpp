/*
 * Turns each kind of adapter error into one sentence for the user, choosing the wording by the
 * variant's current alternative.
 */
#include "engine/net/adapter_error.h"

#include <type_traits>

namespace net {

std::string display_adapter_error(const AdapterError& error) {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        // The branches must be constexpr: the lambda is compiled once per alternative, and Down,
        // for instance, has no ip member.
        if constexpr (std::is_same_v<T, AdapterError::Down>) {
          return "the network adapter " + e.label + " is not connected";
        } else if constexpr (std::is_same_v<T, AdapterError::Family>) {
          return e.ip + " can't be reached through " + e.label + ": it has no address of that kind (IPv4 or IPv6)";
        } else if constexpr (std::is_same_v<T, AdapterError::Unbound>) {
          return "a server on this computer sent the download elsewhere, which would not go through " + e.label;
        } else {
          // NotSupported lands here; `what` opens the sentence, so it has to read as its subject.
          return e.what + ", can't go through a chosen network adapter (" + e.label + ") yet";
        }
      },
      error.value);
}

}  // namespace net
