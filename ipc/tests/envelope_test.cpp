/*
 * Pins the JSON text that carries a token and a LaunchRequest between processes, in both
 * directions. The encoder is held to exact bytes, including member order and the closing line
 * break, and the decoder to which inputs it accepts, what they turn into and how a refusal is
 * worded. Round trips tie the two together: a decoded request must equal the one encoded and
 * encode to the same text again. The last tests cover the nesting limit, the token comparison and
 * the test for automation requests. The tables run each row under SCOPED_TRACE, so a failure names
 * its row.
 */
#include "ipc/envelope.h"

#include "core/json_value.h"
#include "ipc/tests/test_support.h"
#include "testing/text_case.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using ipc_test::request_with;

using ipc::BrowserCookie;
using ipc::LaunchRequest;

// What follows the token when a default request is encoded. Absent texts and numbers are written
// as null, flags as false and lists as []. An empty cookie_jar is left out altogether, as are the
// two client flags when they are not set. A new member, or a changed order, has to be entered here
// too.
const std::string kEmptyTail =
    R"(,"url":null,"dir":null,"name":null,"later":false,"silent":false,"start_queue":false,"referer":null,)"
    R"("cookies":null,"user_agent":null,"final_url":null,"size":null,"mime":null,"post":null,"post_type":null,)"
    R"("private":false,"proxy":null,"proxy_pac":null,"proxy_login":false,"query":null,"api":null,"action":null,)"
    R"("ids":[],"category":null,"queue":null,"pair":false,"exit":false,"startup":false,"show":null,)"
    R"("video_page":null,"video_title":null,"panel_hide_site":null,"links":[],"exclude_site":null})"
    "\n";

// Gives the members values that differ from their defaults, so that one lost in encoding or
// decoding makes the round trip unequal. torrent stays unset because the encoder does not write
// it, and a decoded request could not equal this one. A member added to LaunchRequest belongs here
// as well.
LaunchRequest full_request() {
  LaunchRequest r;
  r.url = "https://example.com/a b.zip";
  r.dir = "/home/u/Downloads";
  // Non-ASCII letters and quotes in one value: the first must pass through and the second must be
  // escaped.
  r.name = "naïve \"quoted\".zip";
  r.later = true;
  r.silent = true;
  r.start_queue = true;
  r.referer = "https://example.com/";
  r.cookies = "a=1; b=2";
  // The two cookies are opposites: one has both flags set and an expiry with a fraction, the other
  // has both flags clear, an empty value and no expiry.
  r.cookie_jar = {BrowserCookie{"sid", "x/y", ".example.com", true, "/", true, 1700000000.5},
                  BrowserCookie{"s", "", "example.com", false, "/p", false, std::nullopt}};
  r.user_agent = "UA\t1";
  r.final_url = "https://cdn.example.com/a.zip";
  // This is 2^64-1. A double cannot hold it and would round it up to 2^64, so a reader that went
  // through floating point would fail here.
  r.size = 18446744073709551615ull;
  r.mime = "application/zip";
  r.post = "q=1\n";
  r.post_type = "application/x-www-form-urlencoded";
  r.is_private = true;
  r.proxy = "http://127.0.0.1:3128";
  r.proxy_pac = "function FindProxyForURL(u,h){return \"DIRECT\";}";
  r.proxy_login = true;
  r.query = "list";
  // Present but false, which must not come back as absent.
  r.api = false;
  r.action = "pause";
  r.ids = {1, 2, 18446744073709551615ull};
  r.category = "Video";
  r.queue = "Main download queue";
  r.pair = true;
  r.exit = true;
  r.startup = true;
  r.show = "downloads";
  r.video_page = "https://video.example/watch";
  r.video_title = "Title \x01";
  r.panel_hide_site = "video.example";
  r.links = {"https://a/1", "https://a/2"};
  r.exclude_site = "update.example";
  return r;
}

TEST(Envelope, EmptyRequestText) {
  // Compares the whole text, so even a change of spacing fails.
  EXPECT_EQ(ipc::encode_envelope("tok", LaunchRequest{}), "{\"token\":\"tok\"" + kEmptyTail);
}

TEST(Envelope, StringEscapes) {
  LaunchRequest r;
  r.url = "q\"b\\s/\b\f\n\r\t\x01\x1f\x7f é";
  const std::string text = ipc::encode_envelope("t", r);
  // Backslashes in the raw pieces are literal, so they stand for the escapes in the output. The
  // 0x7f sits in an ordinary literal between them because a raw one could not spell it as an
  // escape.
  EXPECT_NE(text.find(R"("url":"q\"b\\s/\b\f\n\r\t\u0001\u001f)" "\x7f" R"( é")"), std::string::npos) << text;
}

TEST(Envelope, CookieForm) {
  LaunchRequest r;
  // Three expiry forms: 1.5 is written as it is, infinity has no JSON number and becomes null, and
  // 1e21 is written with an exponent as 1e+21.
  r.cookie_jar = {BrowserCookie{"n", "v", "d", true, "/", false, 1.5},
                  BrowserCookie{"n", "v", "d", false, "/", true, std::numeric_limits<double>::infinity()},
                  BrowserCookie{"n", "v", "d", false, "/", true, 1e21}};
  const std::string text = ipc::encode_envelope("t", r);
  // The neighbours on both sides are part of the searched text, which pins the jar's place: after
  // cookies and before user_agent.
  EXPECT_NE(text.find(R"("cookies":null,"cookie_jar":[)"
                      R"({"name":"n","value":"v","domain":"d","host_only":true,"path":"/","secure":false,"expires":1.5},)"
                      R"({"name":"n","value":"v","domain":"d","host_only":false,"path":"/","secure":true,"expires":null},)"
                      R"({"name":"n","value":"v","domain":"d","host_only":false,"path":"/","secure":true,"expires":1e+21}],)"
                      R"("user_agent":null)"),
            std::string::npos)
      << text;
}

TEST(Envelope, RoundTrip) {
  const LaunchRequest r = full_request();
  const std::string text = ipc::encode_envelope("secret", r);
  auto decoded = ipc::decode_request(text);
  // Stops the test on failure, since the lines below look into the decoded value.
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->token, "secret");
  EXPECT_EQ(decoded->request, r);
  // Encoding the decoded request again must give identical bytes, so number formats and member
  // order are stable as well.
  EXPECT_EQ(ipc::encode_envelope("secret", decoded->request), text);

  LaunchRequest with_torrent = r;
  with_torrent.torrent = "d8:announce...e";
  EXPECT_EQ(ipc::encode_envelope("secret", with_torrent), text);  // never sent

  // Without cookies, as most requests come, and with both of the client's flags.
  LaunchRequest without_cookies = r;
  // An empty jar drops the cookie_jar member from the text, which makes this a different shape of
  // input from the one above.
  without_cookies.cookie_jar.clear();
  // The two trailing arguments come back as keep_open and reads_working beside the request, not
  // inside it.
  const std::string flat = ipc::encode_envelope("secret", without_cookies, true, true);
  auto read = ipc::decode_request(flat);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->request, without_cookies);
  EXPECT_TRUE(read->keep_open);
  EXPECT_TRUE(read->reads_working);
  EXPECT_EQ(ipc::encode_envelope("secret", read->request, true, true), flat);

  // A long request, and a short one after it on the same thread.
  LaunchRequest long_post = without_cookies;
  // 200,000 bytes make this text far longer than the others here. If the decoder keeps anything
  // from one call to the next, it has to cope with the growth and then not let it show in the
  // short request.
  long_post.post = std::string(200'000, 'p');
  auto long_read = ipc::decode_request(ipc::encode_envelope("secret", long_post));
  ASSERT_TRUE(long_read) << long_read.error();
  EXPECT_EQ(long_read->request, long_post);
  auto short_read = ipc::decode_request(ipc::encode_envelope("secret", LaunchRequest{}));
  ASSERT_TRUE(short_read) << short_read.error();
  // Equality with a default request proves that nothing of the long one was left behind.
  EXPECT_EQ(short_read->request, LaunchRequest{});
}

TEST(Envelope, Decoding) {
  struct Case {
    // The wanted request tells acceptance from refusal: LaunchRequest{} means accepted with
    // nothing set, nullopt means the text must be rejected.
    const char* name;
    std::string text;
    std::optional<LaunchRequest> want;  // none: refused
  };
  // Null stands for absent in optional members such as dir, api and a cookie's expires, but is
  // refused for flags and lists. Unknown members are skipped, so finalUrl sets nothing at the top
  // level, whereas inside a cookie hostOnly and expirationDate are second names for host_only and
  // expires. A size must be written as a whole number from 0 to 2^64-1; 1e3 is refused although it
  // equals 1000. A cookie may also be an array of up to seven values in fixed order, and those
  // left off keep their defaults: ["n","v","d"] has an empty path and no expiry.
  const Case cases[] = {
      {"token only", R"({"token":"t"})", LaunchRequest{}},
      {"token last, any order", R"({"later":true,"url":"u","token":"t"})",
       request_with([](LaunchRequest& r) { r.url = "u"; r.later = true; })},
      {"unknown and camel-case members ignored", R"({"token":"t","finalUrl":"x","URL":"y","postType":1,"z":[{}]})",
       LaunchRequest{}},
      {"dir null is absent", R"({"token":"t","dir":null})", LaunchRequest{}},
      {"later null", R"({"token":"t","later":null})", std::nullopt},
      {"later as text", R"({"token":"t","later":"true"})", std::nullopt},
      {"api false is present", R"({"token":"t","api":false})", request_with([](LaunchRequest& r) { r.api = false; })},
      {"api null is absent", R"({"token":"t","api":null})", LaunchRequest{}},
      {"api number", R"({"token":"t","api":1})", std::nullopt},
      {"size 0", R"({"token":"t","size":0})", request_with([](LaunchRequest& r) { r.size = 0; })},
      {"size largest", R"({"token":"t","size":18446744073709551615})",
       request_with([](LaunchRequest& r) { r.size = 18446744073709551615ull; })},
      {"size -1", R"({"token":"t","size":-1})", std::nullopt},
      {"size 1.5", R"({"token":"t","size":1.5})", std::nullopt},
      {"size exponent", R"({"token":"t","size":1e3})", std::nullopt},
      {"size above 2^64-1", R"({"token":"t","size":18446744073709551616})", std::nullopt},
      {"ids empty", R"({"token":"t","ids":[]})", LaunchRequest{}},
      {"ids null", R"({"token":"t","ids":null})", std::nullopt},
      {"id as text", R"({"token":"t","ids":["1"]})", std::nullopt},
      {"links", R"({"token":"t","links":["a","b"]})", request_with([](LaunchRequest& r) { r.links = {"a", "b"}; })},
      {"link not text", R"({"token":"t","links":["a",1]})", std::nullopt},
      {"links null", R"({"token":"t","links":null})", std::nullopt},
      {"cookies as list", R"({"token":"t","cookies":["a=1"]})", std::nullopt},
      {"cookie jar null", R"({"token":"t","cookie_jar":null})", std::nullopt},
      {"cookie browser names", R"({"token":"t","cookie_jar":[{"name":"n","hostOnly":true,"expirationDate":17}]})",
       request_with([](LaunchRequest& r) { r.cookie_jar = {BrowserCookie{"n", "", "", true, "", false, 17.0}}; })},
      {"cookie unknown member", R"({"token":"t","cookie_jar":[{"sameSite":"lax","storeId":"0"}]})",
       request_with([](LaunchRequest& r) { r.cookie_jar = {BrowserCookie{}}; })},
      {"cookie both host names", R"({"token":"t","cookie_jar":[{"hostOnly":true,"host_only":true}]})", std::nullopt},
      {"cookie both expiry names", R"({"token":"t","cookie_jar":[{"expires":1,"expirationDate":1}]})", std::nullopt},
      {"cookie expiry text", R"({"token":"t","cookie_jar":[{"expires":"1"}]})", std::nullopt},
      {"cookie expiry null", R"({"token":"t","cookie_jar":[{"expires":null}]})",
       request_with([](LaunchRequest& r) { r.cookie_jar = {BrowserCookie{}}; })},
      {"cookie flag null", R"({"token":"t","cookie_jar":[{"secure":null}]})", std::nullopt},
      {"cookie seven values", R"({"token":"t","cookie_jar":[["n","v","d",true,"/",true,2.5]]})",
       request_with([](LaunchRequest& r) { r.cookie_jar = {BrowserCookie{"n", "v", "d", true, "/", true, 2.5}}; })},
      {"cookie three values", R"({"token":"t","cookie_jar":[["n","v","d"]]})",
       request_with([](LaunchRequest& r) { r.cookie_jar = {BrowserCookie{"n", "v", "d", false, "", false, std::nullopt}}; })},
      {"cookie eight values", R"({"token":"t","cookie_jar":[["n","v","d",true,"/",true,2.5,1]]})", std::nullopt},
      {"cookie as text", R"({"token":"t","cookie_jar":["n=v"]})", std::nullopt},
      {"missing token", R"({"url":"u"})", std::nullopt},
      {"token not text", R"({"token":1})", std::nullopt},
      {"two tokens", R"({"token":"t","token":"t"})", std::nullopt},
      {"duplicate member", R"({"token":"t","url":"a","url":"b"})", std::nullopt},
      {"not an object", R"(["t"])", std::nullopt},
      {"text after the object", R"({"token":"t"} x)", std::nullopt},
      {"white space around", " \r\n\t{\"token\":\"t\"}\r\n ", LaunchRequest{}},
      {"invalid JSON", R"({"token":"t",})", std::nullopt},
      {"not UTF-8", "{\"token\":\"t\xff\"}", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = ipc::decode_request(c.text);
    // Accepted rows all carry the token "t", which lets one check serve them. Refused rows are
    // checked for failure alone; the wording is compared in the tables further down.
    if (c.want) {
      ASSERT_TRUE(got) << got.error();
      EXPECT_EQ(got->request, *c.want);
      EXPECT_EQ(got->token, "t");
    } else {
      EXPECT_FALSE(got);
    }
  }
}

TEST(Envelope, DecodingMessages) {
  // Columns count from 1 and point at the last character read when the fault was found. In the
  // duplicate row, the first 13 characters hold the token member, the next 13 the first later
  // member, and the second key's 7 characters end at column 33. The missing token is noticed at
  // the closing brace, column 2.
  const fixture::TextCase<> cases[] = {
      {"missing token", R"({})", json::missing_field("token") + " at line 1 column 2"},
      {"duplicate", R"({"token":"t","later":true,"later":false})", json::duplicate_field("later") + " at line 1 column 33"},
      {"bad flag", R"({"token":"t","later":null})", "invalid type: null, expected a boolean at line 1 column 25"},
      {"bad text", R"({"token":"t","url":5})", "invalid type: integer `5`, expected a string at line 1 column 20"},
      {"bad size", R"({"token":"t","size":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 22"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = ipc::decode_request(c.text);
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error(), c.want);
  }
}

// Every way a request can be malformed, with the fault each one is worded with: whatever reads the
// request, a fault is worded as the strict JSON reader words it, pointing at the same spot.
TEST(Envelope, MalformedRequestsAreWordedAsBefore) {
  const fixture::TextCase<> cases[] = {
      {"empty", "",
       "EOF while parsing a value at line 1 column 0"},
      {"white space only", " \r\n",
       "EOF while parsing a value at line 2 column 0"},
      {"not JSON", "hello",
       "expected value at line 1 column 1"},
      {"a bare string", "\"t\"",
       R"(invalid type: string "t", expected a map at line 1 column 3)"},
      {"a list", "[\"t\"]",
       "invalid type: sequence, expected a map at line 1 column 5"},
      {"number root", "5",
       "invalid type: integer `5`, expected a map at line 1 column 1"},
      {"null root", "null",
       "invalid type: null, expected a map at line 1 column 4"},
      {"trailing comma", "{\"token\":\"t\",}",
       "trailing comma at line 1 column 14"},
      {"trailing comma in a list", "{\"token\":\"t\",\"links\":[\"a\",]}",
       "trailing comma at line 1 column 27"},
      {"ends inside the object", "{\"token\":\"t\"",
       "EOF while parsing an object at line 1 column 12"},
      {"ends inside a string", "{\"token\":\"t",
       "EOF while parsing a string at line 1 column 11"},
      {"ends after a key", "{\"token\":\"t\",\"url\"",
       "EOF while parsing an object at line 1 column 18"},
      {"no colon", "{\"token\" \"t\"}",
       "expected `:` at line 1 column 10"},
      {"key not text", "{\"token\":\"t\",5:1}",
       "key must be a string at line 1 column 14"},
      {"missing comma", "{\"token\":\"t\" \"url\":\"u\"}",
       "expected `,` or `}` at line 1 column 14"},
      {"text after the object", "{\"token\":\"t\"} x",
       "trailing characters at line 1 column 15"},
      {"second object", "{\"token\":\"t\"}{\"token\":\"t\"}",
       "trailing characters at line 1 column 14"},
      {"NUL after the object", std::string("{\"token\":\"t\"}\0", 14),
       "trailing characters at line 1 column 14"},
      {"NUL inside a string", std::string("{\"token\":\"t\0\"}", 14),
       R"(control character (\u0000-\u001F) found while parsing a string at line 1 column 12)"},
      {"invalid escape", "{\"token\":\"t\\x\"}",
       "invalid escape at line 1 column 13"},
      {"short unicode escape", "{\"token\":\"t\\u12\"}",
       "invalid escape at line 1 column 16"},
      {"lone surrogate", "{\"token\":\"\\ud800\"}",
       "invalid unicode code point at line 1 column 16"},
      {"control byte in a string", "{\"token\":\"t\x01\"}",
       R"(control character (\u0000-\u001F) found while parsing a string at line 1 column 12)"},
      {"not UTF-8", "{\"token\":\"t\xff\"}",
       "invalid unicode code point at line 1 column 12"},
      {"not UTF-8 in an unknown member", "{\"token\":\"t\",\"z\":\"\xc3(\"}",
       "invalid unicode code point at line 1 column 19"},
      {"bad literal", "{\"token\":\"t\",\"later\":tru}",
       "expected ident at line 1 column 25"},
      {"bad number", "{\"token\":\"t\",\"size\":-}",
       "invalid number at line 1 column 22"},
      {"number without fraction digits", "{\"token\":\"t\",\"size\":1.}",
       "invalid number at line 1 column 23"},
      {"empty object", "{}",
       "missing field `token` at line 1 column 2"},
      {"missing token", "{\"url\":\"u\"}",
       "missing field `token` at line 1 column 11"},
      {"missing token after a line break", "{\"url\":\"u\",\n\"later\":true}",
       "missing field `token` at line 2 column 13"},
      {"token not text", "{\"token\":1}",
       "invalid type: integer `1`, expected a string at line 1 column 10"},
      {"token null", "{\"token\":null}",
       "invalid type: null, expected a string at line 1 column 13"},
      {"two tokens", "{\"token\":\"t\",\"token\":\"t\"}",
       "duplicate field `token` at line 1 column 20"},
      {"keep not a flag", "{\"token\":\"t\",\"keep\":1}",
       "invalid type: integer `1`, expected a boolean at line 1 column 21"},
      {"working null", "{\"token\":\"t\",\"working\":null}",
       "invalid type: null, expected a boolean at line 1 column 27"},
      {"two keeps", "{\"token\":\"t\",\"keep\":true,\"keep\":true}",
       "duplicate field `keep` at line 1 column 31"},
      {"flag null", "{\"token\":\"t\",\"later\":null}",
       "invalid type: null, expected a boolean at line 1 column 25"},
      {"flag as text", "{\"token\":\"t\",\"later\":\"true\"}",
       R"(invalid type: string "true", expected a boolean at line 1 column 27)"},
      {"text as number", "{\"token\":\"t\",\"url\":5}",
       "invalid type: integer `5`, expected a string at line 1 column 20"},
      {"text as list", "{\"token\":\"t\",\"url\":[\"a\"]}",
       "invalid type: sequence, expected a string at line 1 column 24"},
      {"text as object", "{\"token\":\"t\",\"url\":{\"a\":1}}",
       "invalid type: map, expected a string at line 1 column 26"},
      {"text as flag", "{\"token\":\"t\",\"dir\":false}",
       "invalid type: boolean `false`, expected a string at line 1 column 24"},
      {"size -1", "{\"token\":\"t\",\"size\":-1}",
       "invalid value: integer `-1`, expected u64 at line 1 column 22"},
      {"size 1.5", "{\"token\":\"t\",\"size\":1.5}",
       "invalid value: floating point `1.5`, expected u64 at line 1 column 23"},
      {"size exponent", "{\"token\":\"t\",\"size\":1e3}",
       "invalid value: floating point `1000`, expected u64 at line 1 column 23"},
      {"size above 2^64-1", "{\"token\":\"t\",\"size\":18446744073709551616}",
       "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 40"},
      {"size as text", "{\"token\":\"t\",\"size\":\"1\"}",
       R"(invalid type: string "1", expected u64 at line 1 column 23)"},
      {"api as number", "{\"token\":\"t\",\"api\":1}",
       "invalid type: integer `1`, expected a boolean at line 1 column 20"},
      {"ids null", "{\"token\":\"t\",\"ids\":null}",
       "invalid type: null, expected a sequence at line 1 column 23"},
      {"ids as number", "{\"token\":\"t\",\"ids\":1}",
       "invalid type: integer `1`, expected a sequence at line 1 column 20"},
      {"id as text", "{\"token\":\"t\",\"ids\":[\"1\"]}",
       R"(invalid type: string "1", expected u64 at line 1 column 23)"},
      {"id negative", "{\"token\":\"t\",\"ids\":[1,-2]}",
       "invalid value: integer `-2`, expected u64 at line 1 column 24"},
      {"id list in a list", "{\"token\":\"t\",\"ids\":[[1]]}",
       "invalid type: sequence, expected u64 at line 1 column 23"},
      {"links null", "{\"token\":\"t\",\"links\":null}",
       "invalid type: null, expected a sequence at line 1 column 25"},
      {"link not text", "{\"token\":\"t\",\"links\":[\"a\",1]}",
       "invalid type: integer `1`, expected a string at line 1 column 27"},
      {"cookies as list", "{\"token\":\"t\",\"cookies\":[\"a=1\"]}",
       "invalid type: sequence, expected a string at line 1 column 30"},
      {"cookie jar null", "{\"token\":\"t\",\"cookie_jar\":null}",
       "invalid type: null, expected a sequence at line 1 column 30"},
      {"cookie as text", "{\"token\":\"t\",\"cookie_jar\":[\"n=v\"]}",
       R"(invalid type: string "n=v", expected a cookie object or array at line 1 column 32)"},
      {"cookie both host names", "{\"token\":\"t\",\"cookie_jar\":[{\"hostOnly\":true,\"host_only\":true}]}",
       "duplicate field `host_only` at line 1 column 55"},
      {"cookie both expiry names", "{\"token\":\"t\",\"cookie_jar\":[{\"expires\":1,\"expirationDate\":1}]}",
       "duplicate field `expires` at line 1 column 56"},
      {"cookie expiry text", "{\"token\":\"t\",\"cookie_jar\":[{\"expires\":\"1\"}]}",
       R"(invalid type: string "1", expected f64 at line 1 column 41)"},
      {"cookie flag null", "{\"token\":\"t\",\"cookie_jar\":[{\"secure\":null}]}",
       "invalid type: null, expected a boolean at line 1 column 41"},
      {"cookie eight values", "{\"token\":\"t\",\"cookie_jar\":[[\"n\",\"v\",\"d\",true,\"/\",true,2.5,1]]}",
       "invalid length 8, expected at most 7 cookie values at line 1 column 60"},
      {"cookie value in the array form", "{\"token\":\"t\",\"cookie_jar\":[[\"n\",1]]}",
       "invalid type: integer `1`, expected a string at line 1 column 33"},
      {"duplicate member", "{\"token\":\"t\",\"url\":\"a\",\"url\":\"b\"}",
       "duplicate field `url` at line 1 column 28"},
      {"duplicate after a null", "{\"token\":\"t\",\"dir\":null,\"dir\":\"d\"}",
       "duplicate field `dir` at line 1 column 29"},
      {"duplicate unknown member", "{\"token\":\"t\",\"z\":1,\"z\":2}",
       "duplicate field `z` at line 1 column 22"},
      {"duplicate key inside an unknown member", "{\"token\":\"t\",\"z\":[{\"a\":1,\"a\":2}]}",
       "duplicate field `a` at line 1 column 28"},
      {"fault on the second line", "{\"token\":\"t\",\n\"later\":1}",
       "invalid type: integer `1`, expected a boolean at line 2 column 9"},
      {"nested too deep", "{\"token\":\"t\",\"x\":" + std::string(127, '[') + std::string(127, ']') + "}",
       "recursion limit exceeded at line 1 column 144"},
  };
  // Unknown members are ignored but still read strictly, so bad UTF-8, a repeated key or too much
  // nesting inside them refuses the whole request. A member counts as seen even when its value was
  // null. For cookies the second spelling is reported under the main name: expires followed by
  // expirationDate gives a duplicate of `expires`.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = ipc::decode_request(c.text);
    ASSERT_FALSE(got);
    // An exact comparison, so a change in wording or in the counting of lines and columns shows up
    // here.
    EXPECT_EQ(got.error(), c.want);
  }
}

TEST(Envelope, NestingLimit) {
  const auto nested = [](int levels) {
    // The object is the first level, hence one bracket fewer than levels. nested(127) has 126
    // arrays inside it.
    return "{\"token\":\"t\",\"x\":" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
  };
  // 127 levels are the most that pass. The deep row in the table above has 127 arrays in the
  // object, and its fault is at column 144: 17 characters come before the brackets and the 127th
  // opens level 128.
  EXPECT_TRUE(ipc::decode_request(nested(127)));
  EXPECT_FALSE(ipc::decode_request(nested(128)));
}

TEST(Envelope, TokenComparison) {
  // A long token lets the mismatch sit at either end. Differences in the last and in the first
  // character must both count, and a prefix that is one character short must not match.
  const std::string token(64, 'a');
  EXPECT_TRUE(ipc::token_matches(token, token));
  EXPECT_FALSE(ipc::token_matches(token.substr(0, 63) + "b", token));
  EXPECT_FALSE(ipc::token_matches("b" + token.substr(1), token));
  EXPECT_FALSE(ipc::token_matches(token.substr(0, 63), token));
  EXPECT_FALSE(ipc::token_matches("", token));
  // Two empty texts are equal, so a match alone does not tell that there was a token at all.
  EXPECT_TRUE(ipc::token_matches("", ""));
}

TEST(Envelope, Automation) {
  EXPECT_FALSE(ipc::is_automation(LaunchRequest{}));
  EXPECT_TRUE(ipc::is_automation(request_with([](LaunchRequest& r) { r.query = "list"; })));
  // Being present is what counts, not the value: api set to false still marks the request as
  // automation. Each row sets a single member, which shows that one of them is enough.
  EXPECT_TRUE(ipc::is_automation(request_with([](LaunchRequest& r) { r.api = false; })));
  EXPECT_TRUE(ipc::is_automation(request_with([](LaunchRequest& r) { r.action = "pause"; })));
  EXPECT_TRUE(ipc::is_automation(request_with([](LaunchRequest& r) { r.pair = true; })));
}

}  // namespace
