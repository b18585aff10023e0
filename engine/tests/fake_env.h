#pragma once
// The process environment as a test sets it: variables from a map, read through the lookup the
// proxy rules take.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/net/system_proxy.h"

namespace engine_test {

using EnvVars = std::map<std::string, std::string, std::less<>>;

// Reads `vars`, which must outlive the lookup.
inline net::EnvLookup env_of(const EnvVars& vars) {
  return [&vars](std::string_view name) -> std::optional<std::string> {
    const auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

}  // namespace engine_test
