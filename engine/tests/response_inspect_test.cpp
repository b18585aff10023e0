/*
 * Feeds response headers, content types and page text to the functions that decide what a server's
 * answer means, and compares what they return. No connection is opened: a test builds a header
 * list or a string, calls one function and checks the result, mostly from a table of cases. Much
 * of each table is malformed input, for which a function has to give nothing or an error and not a
 * guess.
 */
#include "engine/sites/response_inspect.h"

#include "engine/http/http_date.h"
#include "engine/sites/meta_refresh.h"
#include "engine/tests/test_values.h"

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using download::DownloadError;

using engine_test::u;

TEST(ContentRange, Cases) {
  // A case with want expects that range; one without it expects a BadRange error that carries
  // bad_text. The text is empty when there is no header or its value holds a control character.
  struct Case {
    const char* name;
    std::optional<std::string> value;
    std::optional<download::ContentRange> want;
    std::string bad_text;
  };
  // Signs and spaces around the numbers are accepted, so "bytes +5 - 9 / +10" is first 5, last 9,
  // total 10, while the unit must be lower-case "bytes" followed by a space. A total of "*" means
  // unknown and leaves the total empty. The 20 nines are more than 64 bits can hold, which is an
  // error and not a wrapped number.
  const Case cases[] = {
      {"first byte of a file", "bytes 0-0/12345", download::ContentRange{0, 0, 12345}, ""},
      {"unknown total", "bytes 100-199/*", download::ContentRange{100, 199, std::nullopt}, ""},
      {"plus signs and spaces", "bytes +5 - 9 / +10", download::ContentRange{5, 9, 10}, ""},
      {"upper-case unit", "Bytes 0-0/10", std::nullopt, "Bytes 0-0/10"},
      {"bytes=", "bytes=0-0/10", std::nullopt, "bytes=0-0/10"},
      {"no slash", "bytes 0-9", std::nullopt, "bytes 0-9"},
      {"empty last", "bytes 0-/10", std::nullopt, "bytes 0-/10"},
      {"total too big", "bytes 0-1/99999999999999999999", std::nullopt, "bytes 0-1/99999999999999999999"},
      {"missing header", std::nullopt, std::nullopt, ""},
      {"not visible", "bytes 0-0/1\x01", std::nullopt, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    http::HeaderList h;
    if (c.value) h.push_back({"Content-Range", *c.value});
    const auto got = download::parse_content_range(h);
    if (c.want) {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, *c.want);
    } else {
      ASSERT_FALSE(got.has_value());
      // get_if gives null when the error is of another kind, so the pointer is checked before its
      // text is read.
      const auto* bad = got.error().get_if<DownloadError::BadRange>();
      ASSERT_NE(bad, nullptr);
      EXPECT_EQ(bad->text, c.bad_text);
    }
  }
}

TEST(LoginSchemes, ChallengesAreToldFromTheirParameters) {
  using V = std::vector<std::string>;
  // A comma separates challenges and also the parameters of one challenge, so a comma alone
  // doesn't start a new scheme. In "Negotiate, NewAuth abc==" both words are schemes and abc== is
  // a credential, while qop="auth" is a parameter because of its "=". Commas inside quotes don't
  // count. A scheme repeated in another case is listed once, as first written.
  const std::tuple<const char*, http::HeaderList, V> cases[] = {
      {"apache's digest", {{"WWW-Authenticate", R"(Digest realm="zd", nonce="a=b", algorithm=MD5, qop="auth")"}}, V{"Digest"}},
      {"two headers", {{"WWW-Authenticate", R"(Basic realm="x")"}, {"www-authenticate", R"(Digest realm="x")"}},
       V{"Basic", "Digest"}},
      {"two in one value, a comma quoted", {{"WWW-Authenticate", R"(Digest realm="a, b", qop="auth", Basic realm="c")"}},
       V{"Digest", "Basic"}},
      {"spaces around '='", {{"WWW-Authenticate", R"(Basic realm = "x", charset = "UTF-8")"}}, V{"Basic"}},
      {"bare scheme and token68", {{"WWW-Authenticate", "Negotiate, NewAuth abc=="}}, V{"Negotiate", "NewAuth"}},
      {"each once", {{"WWW-Authenticate", "Basic"}, {"WWW-Authenticate", "basic"}}, V{"Basic"}},
      {"none", {{"Content-Type", "text/html"}}, V{}},
  };
  for (const auto& [name, headers, want] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(download::login_schemes(headers), want);
  }
  const http::HeaderList digest = {{"WWW-Authenticate", R"(Digest realm="x", Basic realm="x")"}};
  // Several schemes are joined with a comma and a space, in the order the header gives them.
  EXPECT_EQ(download::status_of(401, digest).login, "Digest, Basic");
  EXPECT_EQ(download::status_of(403, digest).login, "") << "only a 401 asks for a login";
}

TEST(RetryAfter, Cases) {
  // A fixed time in whole seconds: HTTP dates carry no fractions, so a date made from it reads
  // back to exactly 60 seconds before or after.
  const auto now = std::chrono::sys_seconds(std::chrono::seconds(1'700'000'000));
  // A date that has passed means "retry now" and gives zero, whereas a negative number is invalid
  // and gives nothing. The 25 digits don't fit into 64 bits and are refused as well.
  const std::tuple<const char*, std::optional<std::string>, std::optional<std::chrono::milliseconds>> cases[] = {
      {"seconds", "120", 120s},
      {"plus sign", "+7", 7s},
      {"trimmed", "  30 ", 30s},
      {"negative", "-1", std::nullopt},
      {"25 digits", "1234567890123456789012345", std::nullopt},
      {"date ahead", http_date::format(now + 60s), 60s},
      {"date behind", http_date::format(now - 60s), 0s},
      {"garbage", "soon", std::nullopt},
      {"absent", std::nullopt, std::nullopt},
  };
  for (const auto& [name, value, want] : cases) {
    SCOPED_TRACE(name);
    http::HeaderList h;
    if (value) h.push_back({"Retry-After", *value});
    EXPECT_EQ(download::retry_after(h, now), want);
  }
}

TEST(Cookies, SetCookieListKeepsNameValuePairs) {
  // The pair ends at the first semicolon and is trimmed at its ends only, so " theme = dark "
  // keeps the spaces around its "=". A value without "=" and one with a control character are
  // dropped, and the header's name matches in any case.
  const http::HeaderList h = {{"Set-Cookie", "sid=abc; Path=/; HttpOnly"},
                              {"Set-Cookie", "novalue"},
                              {"set-cookie", " theme = dark ;Secure"},
                              {"Set-Cookie", "bad=\x01"}};
  EXPECT_EQ(download::set_cookie_list(h), (std::vector<std::string>{"sid=abc", "theme = dark"}));
}

TEST(Cookies, MergeReplacesByNameAndAppends) {
  struct Case {
    const char* name;
    std::optional<std::string> existing;
    std::vector<std::string> add;
    std::optional<std::string> want;
  };
  // In the first case b=3 takes the place of b=2 and c=4 goes to the end, which gives "a=1; b=3;
  // c=4". The byte 0x7f isn't allowed in a header value, so that merge is given up as a whole and
  // the old header stays.
  const Case cases[] = {
      {"kept pieces first", "a=1; b=2", {"b=3", "c=4"}, "a=1; b=3; c=4"},
      {"empty list changes nothing", "a=1; b=2", {}, "a=1; b=2"},
      {"no header yet", std::nullopt, {"x=1"}, "x=1"},
      {"empty pieces dropped", " ; a=1;;", {"b=2"}, "a=1; b=2"},
      {"invalid result left alone", "a=1", {"b=\x7f"}, "a=1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    http::HeaderList h = {{"Accept", "*/*"}};
    if (c.existing) h.push_back({"Cookie", *c.existing});
    download::merge_cookies(h, c.add);
    const auto got = http::header_value(h, "cookie");
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.want);
    // The merge must touch no header but Cookie.
    EXPECT_EQ(http::header_value(h, "accept"), std::optional<std::string_view>("*/*"));
  }
}

TEST(HeadersForNewAddress, SecretsFollowOnlyTheSameServer) {
  const http::HeaderList h = {{"Cookie", "a=1"},
                              {"Authorization", "Basic eA=="},
                              {"Proxy-Authorization", "Basic eQ=="},
                              {"Range", "bytes=0-"}};
  const std::tuple<const char*, const char*, const char*, bool> cases[] = {
      {"same host and port", "http://a.test/x", "http://a.test/y", true},
      {"other host", "http://a.test/x", "http://b.test/x", false},
      {"other port", "http://a.test/x", "http://a.test:8080/x", false},
      {"https to http", "https://a.test/x", "http://a.test:443/x", false},
      {"http to https changes the port", "http://a.test/x", "https://a.test/x", false},
      {"two Drive hosts on 443", "https://drive.google.com/a", "https://drive.usercontent.google.com/b", true},
      {"Drive hosts on other ports", "https://drive.google.com/a", "https://docs.google.com:8443/b", false},
  };
  for (const auto& [name, from, to, kept] : cases) {
    SCOPED_TRACE(name);
    const auto got = download::headers_for_new_address(h, u(from), u(to));
    // Four headers when all are kept; otherwise Range alone is left, as it holds no secret.
    EXPECT_EQ(got.size(), kept ? 4u : 1u);
    EXPECT_TRUE(http::find_header(got, "range"));
    EXPECT_EQ(http::find_header(got, "cookie") != nullptr, kept);
  }
}

TEST(Pages, HtmlTypesAndNames) {
  EXPECT_TRUE(download::is_html_type("Text/HTML; charset=utf-8"));
  EXPECT_TRUE(download::is_html_type(" application/xhtml+xml"));
  // The whole type up to the semicolon has to match, so a longer name that merely begins with
  // text/html is not HTML.
  EXPECT_FALSE(download::is_html_type("text/html5"));
  EXPECT_TRUE(download::looks_like_html_page("/tmp/INDEX.HTM", std::nullopt));
  // Only the last extension counts, and that is .zip here.
  EXPECT_FALSE(download::looks_like_html_page("/tmp/page.html.zip", std::nullopt));
  // A name that is nothing but a dot and letters is a hidden file without an extension.
  EXPECT_FALSE(download::looks_like_html_page("/tmp/.html", std::nullopt));
  // The content type is enough by itself, whatever the file is called.
  EXPECT_TRUE(download::looks_like_html_page("/tmp/data.bin", "text/html"));
  // A control character makes the header's value unusable, so the answer counts as having no type.
  EXPECT_FALSE(download::answer_is_html(http::HeaderList{{"Content-Type", "text/html\x01"}}));
}

TEST(Pages, CloudflareChallenge) {
  const http::HeaderList mark = {{"cf-mitigated", "Challenge"}};
  // Both the 403 status and the header are needed. The value is compared as a whole and in any
  // case: "Challenge" counts, "challenged" doesn't.
  EXPECT_TRUE(download::is_cloudflare_challenge(403, mark));
  EXPECT_FALSE(download::is_cloudflare_challenge(503, mark));
  EXPECT_FALSE(download::is_cloudflare_challenge(403, http::HeaderList{{"cf-mitigated", "challenged"}}));
}

TEST(HeaderText, Latin1WhenNotUtf8) {
  const http::HeaderList h = {{"X-Name", "caf\xe9"}, {"X-Utf8", "caf\xc3\xa9"}, {"X-Ctl", "a\x01"}};
  // A lone 0xe9 at the end isn't valid UTF-8, so the bytes are read as Latin-1 and the letter is
  // written again as the two bytes c3 a9. The next check has those two bytes already and must keep
  // them; converting them again would garble the name.
  EXPECT_EQ(download::header_string(h, "x-name"), "caf\xc3\xa9");
  EXPECT_EQ(download::header_string(h, "x-utf8"), "caf\xc3\xa9");
  EXPECT_EQ(download::header_string(h, "x-ctl"), "a\x01");
  // header_string passes a control character through, while this function gives nothing for such a
  // value.
  EXPECT_EQ(download::header_text_if_visible(h, "x-ctl"), std::nullopt);
  EXPECT_EQ(download::header_string(h, "x-none"), std::nullopt);
}

TEST(ContentLength, Cases) {
  // The largest value is 2^64 - 1; one more must give nothing and not wrap to 0. Blanks around the
  // number are trimmed, but a plus sign is refused, unlike in Content-Range and Retry-After.
  const std::tuple<const char*, std::optional<std::string>, std::optional<std::uint64_t>> cases[] = {
      {"plain", "12345", 12345},
      {"zero", "0", 0},
      {"spaces and tabs around", " \t42 ", 42},
      {"largest", "18446744073709551615", 18446744073709551615u},
      {"overflow", "18446744073709551616", std::nullopt},
      {"sign", "+5", std::nullopt},
      {"negative", "-5", std::nullopt},
      {"inner space", "4 2", std::nullopt},
      {"empty", "", std::nullopt},
      {"blank", "  ", std::nullopt},
      {"control character", "42\x01", std::nullopt},
      {"two values", "42, 42", std::nullopt},
      {"missing", std::nullopt, std::nullopt},
  };
  for (const auto& [name, value, want] : cases) {
    SCOPED_TRACE(name);
    http::HeaderList headers{{"Content-Type", "text/plain"}};
    // The odd spelling shows that the header's name is found in any case.
    if (value) headers.push_back({"content-LENGTH", *value});
    EXPECT_EQ(http::content_length(headers), want);
  }
}

TEST(SupportedAddress, Schemes) {
  EXPECT_TRUE(download::is_supported_address(u("HTTPS://example.com/a")));
  EXPECT_TRUE(download::is_supported_address(u("ftp://example.com/a")));
  // A valid address can still have a scheme that can't be downloaded.
  EXPECT_FALSE(download::is_supported_address(u("ws://example.com/a")));
}

TEST(MetaRefresh, ParseValue) {
  // Relative targets are resolved against this address: next.html becomes /dir/next.html, while
  // /top starts at the root of the site.
  const auto page = u("http://site.test/dir/page.html");
  struct Case {
    const char* name;
    const char* value;
    std::optional<std::string> target;
    // Cases without a target leave this at zero, and the loop moves on before it is compared.
    std::chrono::milliseconds delay{0};
  };
  // Fractions count, so 1.5 is 1500 ms, and a longer delay is cut to 10 seconds, so 30 gives 10 s.
  // A target equal to the page itself gives nothing, since following it would only load the same
  // page again.
  const Case cases[] = {
      {"quoted relative URL=", "0; URL='next.html'", "http://site.test/dir/next.html", 0s},
      {"comma and spaces around =", "1.5, url = \"/top\"\"", "http://site.test/top", 1500ms},
      {"delay capped", "30;url=/later", "http://site.test/later", 10s},
      {"entities decoded", "0;url=/a?x=1&amp;y=2", "http://site.test/a?x=1&y=2", 0s},
      {"bare delay", "5", std::nullopt},
      {"negative delay", "-1; url=/x", std::nullopt},
      {"no number", "soon; url=/x", std::nullopt},
      {"the page itself", "0; url=page.html", std::nullopt},
      {"other scheme", "0; url=ftp://site.test/x", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = html::parse_meta_refresh(c.value, page);
    if (!c.target) {
      EXPECT_FALSE(got.has_value());
      continue;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->target.href(), *c.target);
    EXPECT_EQ(got->delay, c.delay);
  }
}

TEST(MetaRefresh, FindsTheFirstUsableTag) {
  const auto page = u("http://site.test/p");
  // The first tag has no content and the second isn't a refresh, so the third one wins. It also
  // has its attributes in the other order and one name in upper case.
  const std::string text =
      "<html><META http-equiv='Refresh '>"  // no content: skipped
      "<meta http-equiv=\"content-type\" content=\"0;url=/no\">"
      "<meta content=\"2; url=/yes\" HTTP-EQUIV=\"refresh\"></html>";
  const auto got = html::find_meta_refresh(text, page);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->target.href(), "http://site.test/yes");
  EXPECT_EQ(got->delay, 2s);
  EXPECT_FALSE(html::find_meta_refresh("<p>plain</p>", page).has_value());
}

}  // namespace
