#include <gtest/gtest.h>

#include "debrid/routing_context.h"
#include "i18n/placeholders.h"

namespace {

using debrid::ServiceKind;

TEST(RoutingContext, ServiceLabel) {
  auto registry = std::make_shared<debrid::AccountRegistry>();
  registry->set_accounts({{debrid::TokenCredential{"a"}, 1, ServiceKind::real_debrid},
                          {debrid::TokenCredential{"b"}, 2, ServiceKind::all_debrid},
                          {debrid::TokenCredential{"c"}, 3, ServiceKind::premiumize}},
                         std::make_shared<debrid::ServiceHub>());
  registry->set_hosts(1, {"rd.example"});
  registry->set_hosts(2, {"ad.example"});
  registry->set_hosts(3, {"pm.example"});
  settings::Settings settings;
  settings.debrid_on = true;
  // Account 3 is left out of the settings: it was removed after the record's lists were built.
  settings.debrid_accounts = {{.id = 1, .service = ServiceKind::real_debrid, .enabled = true, .user = "ann"},
                              {.id = 2, .service = ServiceKind::all_debrid, .enabled = true, .user = ""}};
  const auto routing = debrid::routing_context(registry, settings);

  const std::pair<const char*, std::optional<std::string>> kCases[] = {
      {"https://rd.example/f", "Real-Debrid (" + intl::isolate_ltr("ann") + ")"},
      {"https://ad.example/f", "AllDebrid"},   // an empty user name
      {"https://pm.example/f", "Premiumize"},  // no label for the account
      {"https://other.example/f", std::nullopt},
  };
  for (const auto& [address, want] : kCases) {
    SCOPED_TRACE(address);
    EXPECT_EQ(debrid::service_label(routing, *url::Url::parse(address)), want);
  }

  // The record answers from the App's live lists, but its switch is the one it was made with.
  registry->set_hosts(2, {});
  EXPECT_EQ(debrid::service_label(routing, *url::Url::parse("https://ad.example/f")), std::nullopt);
  settings.debrid_on = false;
  EXPECT_EQ(debrid::service_label(debrid::routing_context(registry, settings), *url::Url::parse("https://rd.example/f")),
            std::nullopt);
}

}  // namespace
