// The libraries opened at run time: the program's own copies open with every function, and a
// library that is missing or is not the expected one fails with an error naming it.
#include <gtest/gtest.h>

#include <expected>
#include <functional>
#include <string>

#include "engine/net/internal/dns_wire.h"
#include "engine/net/internal/ldns_api.h"
#ifdef ZD_HAVE_LIBPROXY
#include "engine/net/internal/libproxy_api.h"
#endif

namespace {

// What a loader gave: nothing when it opened, else its error's text.
template <class Api>
std::string failure_of(const std::expected<Api, platform::LibraryError>& loaded) {
  return loaded ? std::string() : platform::display_library_error(loaded.error());
}

TEST(RunTimeLibraries, ProgramsOwnCopiesOpen) {
  const auto& ldns = dns::wire::ldns_api();
  ASSERT_TRUE(ldns.has_value()) << failure_of(ldns);
  EXPECT_NE(ldns->rcodes, nullptr);
  EXPECT_TRUE(dns::wire::wire_ready().has_value());
  // The same opened library for every caller.
  EXPECT_EQ(&dns::wire::ldns_api(), &ldns);
#ifdef ZD_HAVE_LIBPROXY
  const auto& libproxy = net::libproxy_api();
  ASSERT_TRUE(libproxy.has_value()) << failure_of(libproxy);
  EXPECT_NE(libproxy->get_proxies, nullptr);
#endif
}

TEST(RunTimeLibraries, WrongOrMissingLibraryIsNamed) {
  struct Case {
    const char* name;
    std::function<std::string()> load;  // the failure's text
    std::string want_start;
  };
  const Case kCases[] = {
      {"ldns missing", [] { return failure_of(dns::wire::load_ldns_api("libzd-absent.so.3")); },
       "cannot load libzd-absent.so.3: "},
      {"not ldns", [] { return failure_of(dns::wire::load_ldns_api("libc.so.6")); },
       "libc.so.6 has no symbol ldns_"},
#ifdef ZD_HAVE_LIBPROXY
      {"libproxy missing", [] { return failure_of(net::load_libproxy_api("libzd-absent.so.1")); },
       "cannot load libzd-absent.so.1: "},
      {"not libproxy", [] { return failure_of(net::load_libproxy_api("libc.so.6")); },
       "libc.so.6 has no symbol px_proxy_factory_new: "},
#endif
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string text = c.load();
    EXPECT_TRUE(text.starts_with(c.want_start)) << text;
  }
}

}  // namespace
