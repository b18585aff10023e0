#pragma once
// Points a service hub at one loopback server standing in for every service: a client on the
// test's runtime, Real-Debrid's REST and OAuth roots, AllDebrid's and Premiumize's.
#include <gtest/gtest.h>

#include "core/runtime.h"
#include "debrid/service_hub.h"
#include "testing/fixture_server.h"

namespace zdtest {

inline void serve_hub_from(debrid::ServiceHub& hub, rt::Runtime& runtime, const fixture::FixtureServer& server) {
  auto client = download::build_standalone_client(runtime, download::default_options(), *url::Url::parse(server.url("/")));
  EXPECT_TRUE(client);
  hub.client = std::move(*client);
  hub.realdebrid_rest = server.url("/rest/1.0/");
  hub.realdebrid_oauth = server.url("/oauth/v2/");
  hub.alldebrid = server.url("/ad/");
  hub.premiumize = server.url("/api/");
}

}  // namespace zdtest
