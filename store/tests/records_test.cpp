// The feeds file's records and the automation answer rows.
#include <gtest/gtest.h>

#include "store/automation_rows.h"
#include "store/credential.h"
#include "store/feed_records.h"
#include "store/service_answers.h"

// Reading fills in defaults and ignores unknown keys, writing spells out empty values, and a store
// that is written and read back must compare equal.
TEST(FeedRecords, DefaultsRoundTripAndErrors) {
  // An empty object is a valid store: the interval falls back to 30 and the ids start at 0.
  auto empty = rss::read_store("{}");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->minutes, 30u);
  EXPECT_EQ(empty->next_id, 0u);

  // Keys are matched by exact letter case, so "Title" is an unknown key: it is skipped without an
  // error and the real title stays empty.
  auto minimal = rss::read_store(R"({"feeds": [{"id": 1, "url": "https://f.example/rss", "Title": "skipped"}],
                                     "rules": [{"id": 2, "name": "r", "enabled": true}]})");
  ASSERT_TRUE(minimal.has_value()) << minimal.error().text();
  EXPECT_EQ(minimal->feeds[0].title, "");
  EXPECT_EQ(minimal->feeds[0].fetched, std::nullopt);
  EXPECT_FALSE(minimal->rules[0].regex);
  const std::string written = rss::write_store(*minimal);
  // This pins the layout as well as the values: an empty field is written as null, not left out,
  // and `error` follows `fetched` on a new line with six spaces.
  EXPECT_NE(written.find("\"fetched\": null,\n      \"error\": null"), std::string::npos) << written;
  // Unknown keys aren't carried along, so they are lost once a store is read and written again.
  EXPECT_EQ(written.find("Title"), std::string::npos);
  EXPECT_EQ(rss::read_store(written).value(), *minimal);

  // The fields get values that differ from their defaults where possible, because a field
  // forgotten by the writer or reader would otherwise go unnoticed in the comparison. The -3 shows
  // that a negative number survives too.
  rss::Store full;
  full.feeds = {rss::Feed{7, "https://f.example/rss", "T", {rss::Article{"a1", "Show S01E02", "magnet:?xt=1", "p", "d", 99}},
                          {"a0"}, -3, "timed out"}};
  full.rules = {rss::Rule{8, "r", true, "show", "cam", false, "1x2-", {7}, "/tv", true, {"S1E2"}}};
  full.minutes = 15;
  full.next_id = 9;
  full.log = {{1700000000, "fetched"}};
  EXPECT_EQ(rss::read_store(rss::write_store(full)).value(), full);

  struct Case {
    const char* text;
    const char* error;
  };
  // A missing field without a default is an error, and null doesn't stand in for a boolean.
  // 4294967296 is 2^32, one more than 32 unsigned bits can hold. A log entry is an array of
  // exactly two values, with one message for too few and another for too many.
  const Case failures[] = {
      {R"({"rules": [{"id": 1, "name": "r"}]})", "missing field `enabled`"},
      {R"({"feeds": [{"id": 1, "url": "u", "articles": [{"id": "a", "title": "t"}]}]})", "missing field `torrent`"},
      {R"({"feeds": [{"id": 1, "url": "u", "articles": [{"id": "a", "title": "t", "torrent": "x", "size": -1}]}]})",
       "invalid value"},
      {R"({"minutes": 4294967296})", "invalid value"},
      {R"({"log": [[1]]})", "invalid length"},
      {R"({"log": [[1, "a", 2]]})", "trailing characters"},
      {R"({"rules": [{"id": 1, "name": "r", "enabled": null}]})", "invalid type: null"},
  };
  for (const Case& c : failures) {
    SCOPED_TRACE(c.text);
    auto r = rss::read_store(c.text);
    ASSERT_FALSE(r.has_value());
    // Only a part of the message is compared, so the text around it may change freely.
    EXPECT_NE(r.error().text().find(c.error), std::string::npos) << r.error().text();
  }
}

TEST(AutomationRows, CompactInDeclaredOrder) {
  // `size` and `added` are empty and appear as null, but the empty `error` at the end is left out
  // altogether. Readers of these rows can rely on the first two keys being present, not on
  // `error`.
  automation::DownloadInfo d{1, "f.zip", "https://a/f.zip", "/d/f.zip", "Queued", std::nullopt, 0, 0, std::nullopt,
                             "Compressed", std::nullopt};
  EXPECT_EQ(automation::row_text(d),
            R"({"id":1,"file":"f.zip","url":"https://a/f.zip","path":"/d/f.zip","status":"Queued","size":null,)"
            R"("downloaded":0,"speed":0,"added":null,"category":"Compressed"})");
  d.size = 10;
  d.error = "gone";
  // Once set, `error` comes last, after `category`.
  EXPECT_TRUE(automation::row_text(d).ends_with(R"("category":"Compressed","error":"gone"})"));
  EXPECT_EQ(automation::row_text(automation::QueueInfo{"Main", true, {1, 2}}), R"({"name":"Main","running":true,"ids":[1,2]})");
  EXPECT_EQ(automation::row_text(automation::CategoryInfo{"Music", "Songs"}), R"({"key":"Music","name":"Songs"})");
  EXPECT_EQ(automation::row_text(automation::SkippedEntry{3, "complete"}), R"({"id":3,"why":"complete"})");
}

TEST(ServiceAnswers, ReadingRules) {
  // `message` may be missing and then reads as empty text.
  auto status = premiumize::read_status(R"({"status": "success"})");
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->message, "");
  EXPECT_FALSE(premiumize::read_status(R"({"status": "error", "message": null})").has_value());

  // Neither a missing `activated` nor a null key is an error: the pin counts as not activated, and
  // the key stays empty.
  auto pin_check = alldebrid::read_pin_check(json::parse(R"({"apikey": null})").value());
  ASSERT_TRUE(pin_check.has_value());
  EXPECT_FALSE(pin_check->activated);
  EXPECT_EQ(pin_check->apikey, std::nullopt);

  // `customer_id` is kept as a raw JSON value because it may be text, a number or absent, so its
  // kind has to be checked before use.
  auto by_string = premiumize::read_account(R"({"customer_id": "c1", "premium_until": null})");
  ASSERT_TRUE(by_string.has_value());
  EXPECT_EQ(*by_string->customer_id.as_string(), "c1");
  EXPECT_EQ(by_string->premium_until, std::nullopt);
  EXPECT_EQ(premiumize::read_account(R"({"customer_id": 42})").value().customer_id.as_u64(), 42u);
  EXPECT_TRUE(premiumize::read_account("{}").value().customer_id.is_null());

  // Unknown keys are skipped together with whatever is nested in them. `premium` falls back to 0,
  // but `type` has no default and must be there.
  auto user = realdebrid::read_user(R"({"username": "me", "type": "premium", "extra": [1, {"x": null}]})");
  ASSERT_TRUE(user.has_value());
  EXPECT_EQ(user->premium, 0);
  auto no_type = realdebrid::read_user(R"({"username": "me"})");
  ASSERT_FALSE(no_type.has_value());
  EXPECT_NE(no_type.error().text().find("missing field `type`"), std::string::npos);

  // Apart from `interval` the two answers are complete, so that field alone makes them fail:
  // digits in quotes aren't converted to a number, and a negative interval is refused.
  for (const char* body : {R"({"device_code": "d", "user_code": "u", "interval": "5", "expires_in": 1, "verification_url": "v"})",
                           R"({"device_code": "d", "user_code": "u", "interval": -5, "expires_in": 1, "verification_url": "v"})"}) {
    EXPECT_FALSE(realdebrid::read_device_code(body).has_value()) << body;
  }
  // `expires_in` is absent as well, but the message names `user_code`.
  auto missing = realdebrid::read_device_code(R"({"device_code": "d", "interval": 5, "verification_url": "v"})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().text().find("missing field `user_code`"), std::string::npos);

  // "ispremium" isn't "isPremium", so it is ignored like an unknown key. The flag quietly stays
  // false instead of causing an error.
  auto lower = alldebrid::read_user_data(json::parse(R"({"user": {"username": "me", "ispremium": true}})").value());
  ASSERT_TRUE(lower.has_value());
  EXPECT_FALSE(lower->user.isPremium);

  // `aliases` may be absent and is then empty, but null isn't accepted in place of the `directdl`
  // object or list.
  EXPECT_TRUE(premiumize::read_services(R"({"directdl": ["a"]})").value().aliases.empty());
  EXPECT_FALSE(premiumize::read_services(R"({"directdl": null})").has_value());

  // Blanks, line ends and tabs may follow the JSON value; a second value may not, and an empty
  // body is an error too.
  EXPECT_TRUE(issues::read_search("{\"items\": []} \r\n\t").has_value());
  EXPECT_FALSE(issues::read_search(R"({"items": []} {})").has_value());
  EXPECT_FALSE(issues::read_search("").has_value());
  // A repeated key is refused even when both values are the same; all the other fields are in
  // order here.
  EXPECT_FALSE(realdebrid::read_token(R"({"access_token": "a", "access_token": "a", "expires_in": 1, "refresh_token": "r"})")
                   .has_value());

  // For `digest`, null and a missing key mean the same: no digest.
  auto builds = releases::read_build_list(
      R"([{"published_at": "2026-01-01", "assets": [{"name": "n", "browser_download_url": "u", "digest": null},
                                                    {"name": "m", "browser_download_url": "w"}]}])");
  ASSERT_TRUE(builds.has_value());
  EXPECT_EQ(builds->at(0).assets[0].digest, std::nullopt);
  EXPECT_EQ(builds->at(0).assets[1].digest, std::nullopt);
  // A null `code` reads as no code, so the error text can be used without one.
  EXPECT_EQ(automation::read_error_answer(R"({"error": "no", "code": null})").value().code, std::nullopt);
  EXPECT_EQ(automation::read_pair_answer(R"({"code": "12345678", "minutes": 5, "urls": ["https://x"], "qr": "q"})")
                .value()
                .minutes,
            5u);
}

TEST(Credential, Forms) {
  const debrid::Credential oauth = debrid::OauthCredential{"id", "secret", "refresh"};
  // `kind` is written first and tells the reader which form the remaining fields have.
  EXPECT_EQ(debrid::credential_text(oauth), R"({"kind":"oauth","client_id":"id","client_secret":"secret","refresh_token":"refresh"})");
  EXPECT_EQ(debrid::read_credential(debrid::credential_text(oauth)).value(), oauth);
  // On reading, the order of keys doesn't matter: `kind` may come after the fields it governs.
  EXPECT_EQ(debrid::read_credential(R"({"token": "t", "kind": "token"})").value(), debrid::Credential{debrid::TokenCredential{"t"}});
  // The kind alone decides the form, so the stray `token` is ignored, not taken as a sign of the
  // other form.
  EXPECT_EQ(debrid::read_credential(R"({"kind": "oauth", "token": "x", "client_id": "a", "client_secret": "b", "refresh_token": "c"})")
                .value(),
            debrid::Credential(debrid::OauthCredential{"a", "b", "c"}));
  // In order: a missing field, a kind in the wrong letter case, a kind that isn't text, no kind at
  // all, text after the object, a repeated key, and an array instead of an object. A token alone
  // isn't enough to infer the kind.
  for (const char* bad : {R"({"kind": "oauth", "client_id": "a", "client_secret": "b"})", R"({"kind": "Token", "token": "t"})",
                          R"({"kind": 1, "token": "t"})", R"({"token": "t"})", R"({"kind": "token", "token": "t"} x)",
                          R"({"kind": "token", "kind": "token", "token": "t"})", "[]"}) {
    EXPECT_FALSE(debrid::read_credential(bad).has_value()) << bad;
  }
}
