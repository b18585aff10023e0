/*
 * Pins down what the readers of request bodies and queries accept, and the status and text of
 * their refusals. Requests are built in memory and handed straight to the readers, with no server
 * or route between. The status tells the kind of fault: 415 for the content type, 413 for size,
 * 400 for text that is not JSON or a bad query, and 422 for JSON of the wrong shape.
 */
#include "remote/api_bodies.h"

#include <gtest/gtest.h>

namespace {

remote::Request json_request(std::string body, std::string type = "application/json") {
  remote::Request r;
  r.method = "POST";
  r.headers = {{"content-type", std::move(type)}};
  r.body = std::move(body);
  return r;
}

TEST(ApiBodies, RefusalsByKind) {
  // Status 0 marks a body that must be accepted; starts is then not looked at. Only the beginning
  // of a message is compared, so the parser's own words after it may vary.
  struct Case {
    const char* name;
    remote::Request request;
    int status;
    const char* starts;
  } cases[] = {
      {"plain text type", json_request(R"({"url":"x"})", "text/plain"), 415, "Expected request with `Content-Type: application/json`"},
      {"vendor json type", json_request(R"({"url":"x"})", "application/vnd.x+json; charset=utf-8"), 0, ""},
      {"empty body", json_request(""), 400, "Failed to parse the request body as JSON: "},
      {"text after", json_request(R"({"url":"x"} x)"), 400, "Failed to parse the request body as JSON: "},
      {"start null", json_request(R"({"url":"x","start":null})"), 422, "Failed to deserialize the JSON body into the target type: "},
      {"url twice", json_request(R"({"url":"x","url":"y"})"), 422, "Failed to deserialize the JSON body into the target type: duplicate field `url`"},
      {"URL spelt", json_request(R"({"URL":"x"})"), 422, "Failed to deserialize the JSON body into the target type: missing field `url`"},
      {"array form", json_request(R"(["x",null,"q",false])"), 0, ""},
      {"short array", json_request(R"([])"), 422, "Failed to deserialize the JSON body into the target type: invalid length 0, expected struct AddBody with 4 elements"},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto read = remote::read_add_body(c.request);
    if (c.status == 0) {
      EXPECT_TRUE(read.has_value());
      continue;
    }
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().status, c.status);
    EXPECT_TRUE(read.error().body.starts_with(c.starts)) << read.error().body;
  }
  // The flag decides, not the length: this body has two bytes and still gets 413.
  auto too_large = json_request("{}");
  too_large.body_too_large = true;
  EXPECT_EQ(remote::read_add_body(too_large).error().status, 413);
  EXPECT_EQ(remote::read_add_body(too_large).error().body, "Failed to buffer the request body: length limit exceeded");
}

TEST(ApiBodies, RecordValues) {
  // The array form gives url, category, queue and start in that order. Here null reads as no
  // category, and the missing fourth element as false.
  auto add = remote::read_add_body(json_request(R"(["x",null,"q"])"));
  ASSERT_TRUE(add);
  EXPECT_EQ(add->url, "x");
  EXPECT_FALSE(add->category);
  EXPECT_EQ(add->queue, "q");
  EXPECT_FALSE(add->start);
  auto act = remote::read_act_body(json_request(R"({"action":"pause","ids":[]})"));
  ASSERT_TRUE(act);
  EXPECT_TRUE(act->ids.empty());
  // Negative and fractional ids are valid JSON but not valid ids, hence 422 and not 400.
  EXPECT_EQ(remote::read_act_body(json_request(R"({"action":"pause","ids":[-1]})")).error().status, 422);
  EXPECT_EQ(remote::read_act_body(json_request(R"({"action":"pause","ids":[1.5]})")).error().status, 422);
  // start may be left out when adding, but not here.
  EXPECT_EQ(remote::read_queue_body(json_request(R"({"name":"Main download queue"})")).error().status, 422);
  auto pair = remote::read_pair_body(json_request(R"({"code":"1234 5678"})"));
  ASSERT_TRUE(pair);
  EXPECT_EQ(pair->name, "");
}

TEST(ApiBodies, Queries) {
  auto q = remote::read_torrent_query("category=&queue=My+queue%21&start=true");
  ASSERT_TRUE(q);
  // route passes the category on without checking for empty text, so it must come out absent here.
  EXPECT_FALSE(q->category);
  EXPECT_EQ(q->queue, "My queue!");
  EXPECT_TRUE(q->start);
  EXPECT_EQ(remote::read_torrent_query("start=TRUE").error().status, 400);
  // A name given twice is refused, while the unknown x in the next query is ignored.
  EXPECT_EQ(remote::read_texts_query("lang=a&lang=b").error().status, 400);
  EXPECT_EQ(remote::read_texts_query("lang=pt-BR%2Cpt%3Bq%3D0.8&x=1")->lang, "pt-BR,pt;q=0.8");
}

}  // namespace
