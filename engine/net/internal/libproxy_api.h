#pragma once
// libproxy, opened at run time: only the desktop's proxy settings need it, so the program starts
// without it (and without the start-up work of its modules). Built only when its headers are present.

#include "platform/shared_library.h"

#include <proxy.h>

#include <expected>
#include <memory>
#include <string>

namespace net {

// The libproxy functions the desktop lookup needs, each typed by libproxy's declaration.
struct LibproxyApi {
  decltype(&::px_proxy_factory_new) factory_new = nullptr;
  decltype(&::px_proxy_factory_get_proxies) get_proxies = nullptr;
  decltype(&::px_proxy_factory_free_proxies) free_proxies = nullptr;

  std::shared_ptr<const platform::SharedLibrary> library{};  // keeps the pointers valid
};

// Opens `soname` and gathers every function; the first one missing fails the whole.
[[nodiscard]] std::expected<LibproxyApi, platform::LibraryError> load_libproxy_api(const std::string& soname);

// The program's libproxy, opened on the first call (once, whichever thread comes first) and kept
// open until the process ends. The error when it could not be opened stays the answer. Any thread.
[[nodiscard]] const std::expected<LibproxyApi, platform::LibraryError>& libproxy_api();

}  // namespace net
