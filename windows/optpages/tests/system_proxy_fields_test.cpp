// The proxy address the system gives, read into the proxy page's host and port fields.
#include <gtest/gtest.h>

#include "windows/optpages/system_proxy_fields.h"

namespace {

using optpages::ProxyFields;

// The rows fix four rules: user and password are dropped, a trailing slash is ignored, the scheme
// is optional, and an IPv6 host keeps its brackets.
TEST(SystemProxyFields, AddressesSplitIntoHostAndPort) {
  const struct {
    const char* address;
    // nullopt stands for no fields at all: an address lacking either host or port must not give a
    // half-filled pair.
    std::optional<ProxyFields> want;
  } kCases[] = {
      {"http://proxy.lan:3128", ProxyFields{"proxy.lan", "3128"}},
      {"http://proxy.lan:3128/", ProxyFields{"proxy.lan", "3128"}},
      {"socks5://reader:pw@10.0.0.2:1080", ProxyFields{"10.0.0.2", "1080"}},
      {"proxy.lan:8080", ProxyFields{"proxy.lan", "8080"}},
      {"http://[fd00::1]:3128", ProxyFields{"[fd00::1]", "3128"}},
      {"http://[fd00::1]", std::nullopt},
      {"http://proxy.lan", std::nullopt},
      {"http://proxy.lan:", std::nullopt},
      {":3128", std::nullopt},
  };
  // Streaming the address names the failing row, and the rows after it still run.
  for (const auto& c : kCases) EXPECT_EQ(optpages::proxy_fields_of(c.address), c.want) << c.address;
}

}  // namespace
