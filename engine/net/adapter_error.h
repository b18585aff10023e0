#pragma once
// Why the chosen network adapter cannot carry a connection. Shown to users through
// net::display_adapter_error, also inside download errors and name-lookup errors.

#include <string>
#include <variant>

namespace net {

struct AdapterError {
  struct Down {  // the adapter is not connected (or was not found)
    std::string label;
  };
  struct Family {  // the adapter has no address of the target's kind
    std::string label;
    std::string ip;
  };
  struct Unbound {  // a local server redirected the download where the adapter binding can't follow
    std::string label;
  };
  struct NotSupported {  // this kind of connection can't be bound to an adapter yet
    std::string label;
    std::string what;
  };
  std::variant<Down, Family, Unbound, NotSupported> value;
};

[[nodiscard]] std::string display_adapter_error(const AdapterError& error);

}  // namespace net
