/*
 * Checks when the account registry keeps a client and when it makes a new one. One registry goes
 * through a series of set_accounts calls, and the clients of the first call are the reference for
 * most later comparisons, so the order of the steps matters.
 */
#include <gtest/gtest.h>

#include "debrid/account_registry.h"

namespace {

using debrid::AccountRecord;
using debrid::ServiceKind;

TEST(AccountRegistry, CarriesOverUnchangedClients) {
  auto hub = std::make_shared<debrid::ServiceHub>();
  debrid::AccountRegistry registry;
  const AccountRecord a{debrid::TokenCredential{"ka"}, 1, ServiceKind::all_debrid};
  const AccountRecord b{debrid::OauthCredential{"id", "secret", "refresh"}, 2, ServiceKind::real_debrid};
  registry.set_accounts({a, b}, hub);
  // `auto` makes a copy, so `first` still names the original clients after the registry changes:
  // first[0] belongs to `a`, first[1] to `b`.
  const auto first = registry.accounts();
  registry.set_hosts(1, {"hoster.example"});
  registry.set_hosts(2, {"other.example"});

  registry.set_accounts({b, a}, hub);  // new order, same clients
  EXPECT_EQ(registry.accounts(), (std::vector{first[1], first[0]}));

  registry.set_accounts({a, a}, hub);  // the same record twice shares the first match
  EXPECT_EQ(registry.accounts(), (std::vector{first[0], first[0]}));
  EXPECT_TRUE(registry.hosts(2).empty());  // account 2 left: its hosts went with it
  EXPECT_EQ(registry.hosts(1), std::vector<std::string>{"hoster.example"});

  AccountRecord b2 = b;
  std::get<debrid::OauthCredential>(b2.credential).refresh_token = "new";
  // `b` left the registry in the step before, so its reference client is taken again here instead
  // of from first[1].
  registry.set_accounts({a, b}, hub);
  const auto with_b = registry.accounts();
  registry.set_accounts({a, b2}, hub);
  EXPECT_EQ(registry.accounts()[0], first[0]);
  EXPECT_NE(registry.accounts()[1], with_b[1]);

  // Same id, service and text "ka", but held as another credential type; that alone must lead to a
  // new client.
  AccountRecord a_oauth{debrid::OauthCredential{"ka", "", ""}, 1, ServiceKind::all_debrid};
  registry.set_accounts({a_oauth}, hub);
  EXPECT_NE(registry.account_by_id(1), first[0]);

  registry.set_accounts({a}, std::make_shared<debrid::ServiceHub>());  // another hub: all new
  EXPECT_NE(registry.account_by_id(1), first[0]);
  EXPECT_EQ(registry.account_by_id(9), nullptr);
}

}  // namespace
