/*
 * Turns numeric addresses into socket addresses and checks for which of them a receive window is
 * set and for which none is.
 */
#include "engine/net/receive_window.h"

#include <netdb.h>

#include <gtest/gtest.h>

#include <optional>

namespace {

std::optional<int> clamp_for(const char* text) {
  addrinfo hints{};
  // With AI_NUMERICHOST getaddrinfo only parses the text and never asks a DNS server, so a host
  // name fails here at once.
  hints.ai_flags = AI_NUMERICHOST;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(text, "80", &hints, &found) != 0) {
    ADD_FAILURE() << "not an address: " << text;
    return std::nullopt;
  }
  // Must run before freeaddrinfo, which frees the address that found points to.
  auto clamp = net::receive_window_clamp(found->ai_addr, found->ai_addrlen);
  ::freeaddrinfo(found);
  return clamp;
}

// Connections to this machine itself keep a small window; every other one is left to the kernel.
TEST(ReceiveWindow, OnlyLoopbackConnectionsAreClamped) {
  const std::pair<const char*, bool> cases[] = {
      {"127.0.0.1", true},        {"127.8.9.10", true},     {"::1", true},
      {"::ffff:127.0.0.1", true}, {"10.0.0.1", false},      {"192.168.1.20", false},
      {"128.0.0.1", false},       {"2001:db8::1", false},   {"::ffff:192.0.2.1", false},
      {"fe80::1", false},         {"0.0.0.0", false},
  };
  for (const auto& [address, clamped] : cases) {
    SCOPED_TRACE(address);
    const auto clamp = clamp_for(address);
    EXPECT_EQ(clamp.has_value(), clamped);
    if (clamp) {
      EXPECT_EQ(*clamp, net::kLoopbackReceiveWindow);
    }
  }
  sockaddr_in short_v4{};
  // The length of 4 covers the family and the port but ends before sin_addr, so there is no
  // address to judge.
  short_v4.sin_family = AF_INET;
  EXPECT_FALSE(net::receive_window_clamp(reinterpret_cast<const sockaddr*>(&short_v4), 4)) << "a cut address";
  EXPECT_FALSE(net::receive_window_clamp(nullptr, 0));
}

}  // namespace
