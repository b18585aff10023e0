#pragma once
// The engine resolver's failure, as users read it inside connection errors.

#include "engine/net/adapter_error.h"

#include <string>
#include <variant>

namespace dns {

struct LookupError {
  struct ResolverFailed {  // "{resolver}: {error}"
    std::string resolver;
    std::string error;
  };
  struct LookupFailed {
    std::string resolver;
    std::string name;
    std::string error;
  };
  struct NoSuchName {
    std::string server;
    std::string name;
  };
  struct AdapterProblem {
    net::AdapterError error;
  };
  std::variant<ResolverFailed, LookupFailed, NoSuchName, AdapterProblem> value;
};

[[nodiscard]] std::string display_lookup_error(const LookupError& error);

}  // namespace dns
