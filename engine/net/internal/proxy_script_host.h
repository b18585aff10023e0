#pragma once
// What the proxy script runtime lends to scripts: the helper functions (JavaScript text) and the
// bodies of the two native functions. No QuickJS types here.

#include <string>
#include <string_view>

namespace pac {

// The standard helper functions (isInNet, shExpMatch, timeRange, ...), evaluated as global code
// before the user's script so that a script may redefine any of them. Null-terminated.
extern const std::string_view kHelperPrelude;

// The first IPv4 address of `host` in dotted form from the system's own name lookup, or "" when
// the lookup fails or gives none. An IP literal is answered without a lookup. Blocks; never throws.
[[nodiscard]] std::string native_resolve(const std::string& host) noexcept;

// The IPv4 address this computer uses toward 192.0.2.1, or "127.0.0.1" when there is none.
[[nodiscard]] std::string native_my_ip() noexcept;

}  // namespace pac
