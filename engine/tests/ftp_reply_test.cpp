/*
 * Runs the FTP text helpers on literal server replies, times, addresses and login headers and
 * compares what they return. Where a rule has many cases they sit in a table, and a loop runs each
 * row under SCOPED_TRACE, so a failure names its row. A refusal is a row as well, marked by a flag
 * or an empty optional. ASSERT_* inside such a loop leaves the whole test, so the rows after a
 * fatal failure don't run.
 */
#include "engine/ftp/data_connection.h"
#include "engine/ftp/file_time.h"
#include "engine/ftp/greeting_lines.h"
#include "engine/ftp/reply.h"
#include "engine/ftp/target.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>
#include <tuple>

namespace {

using download::DownloadError;
using download::NetKind;

struct ReplyCase {
  const char* name;
  std::string bytes;
  std::vector<ftp::Reply> want;  // when the bytes read
  bool bad = false;
};

// A hyphen after the code opens a multi-line reply, and only a line with the same code followed by
// a space or nothing closes it: after "220-Welcome", neither "220-still welcome" nor "230 not the
// end" does. The lines are joined with a bare LF whatever ended them on the wire. Bytes after the
// last line ending give no reply and no error. Three digits alone don't make a code, since 099 and
// 600 are refused. The overlong row is four bytes past kMaxReplyLine even without its CRLF.
const ReplyCase kReplyCases[] = {
    {"one line", "220 ready\r\n", {{220, "220 ready"}}},
    {"code alone", "200\r\n", {{200, "200"}}},
    {"bare LF", "331 password\n", {{331, "331 password"}}},
    {"multi-line",
     "211-Features:\r\n EPSV\r\n MDTM\r\n211 End\r\n",
     {{211, "211-Features:\n EPSV\n MDTM\n211 End"}}},
    {"inner lines look like replies",
     "220-Welcome\r\n220-still welcome\r\n230 not the end\r\n220 done\r\n",
     {{220, "220-Welcome\n220-still welcome\n230 not the end\n220 done"}}},
    {"multi-line ends with the code alone", "250-a\r\n250\r\n", {{250, "250-a\n250"}}},
    {"two replies", "150 opening\r\n226 done\r\n", {{150, "150 opening"}, {226, "226 done"}}},
    {"unfinished line waits", "220 ready\r\n331 pass", {{220, "220 ready"}}},
    {"no code", "hello\r\n", {}, true},
    {"code 600", "600 what\r\n", {}, true},
    {"code 099", "099 what\r\n", {}, true},
    {"two digits", "22 x\r\n", {}, true},
    {"letter after code", "220x\r\n", {}, true},
    {"line too long", "220 " + std::string(ftp::kMaxReplyLine, 'a') + "\r\n", {}, true},
};

TEST(FtpReplyParser, Cases) {
  for (const auto& c : kReplyCases) {
    SCOPED_TRACE(c.name);
    const auto got = ftp::parse_replies(c.bytes);
    if (c.bad) {
      ASSERT_FALSE(got.has_value());
      EXPECT_EQ(got.error().kind, ftp::ClientError::Kind::Malformed);
      // got holds an error here, so the dereference below must not be reached.
      continue;
    }
    ASSERT_TRUE(got.has_value()) << got.error().text;
    EXPECT_EQ(*got, c.want);
  }
}

// Feeds single lines, without their endings, into a 211 reply that never closes. The overall limit
// has to trip within 9 + 100 * 1001 = 100109 bytes of text. The loop is bounded so that a parser
// without a limit fails the assertion below instead of growing on.
TEST(FtpReplyParser, ReplyTooLongOverall) {
  ftp::ReplyParser parser;
  ASSERT_TRUE(parser.feed("211-start").has_value());
  std::optional<ftp::ClientError> failure;
  for (int i = 0; i < 100 && !failure; ++i) {
    auto fed = parser.feed(" " + std::string(1000, 'x'));
    if (!fed) failure = fed.error();
  }
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind, ftp::ClientError::Kind::Malformed);
  EXPECT_FALSE(parser.mid_reply());  // starts afresh
}

// message() drops the code and its separator and stops at the first line feed. With "200" nothing
// follows the code, and the result is an empty text.
TEST(FtpReply, Message) {
  EXPECT_EQ((ftp::Reply{227, "227 Entering Passive Mode (1,2,3,4,5,6)"}.message()),
            "Entering Passive Mode (1,2,3,4,5,6)");
  EXPECT_EQ((ftp::Reply{211, "211-Features:\n EPSV\n211 End"}.message()), "Features:");
  EXPECT_EQ((ftp::Reply{200, "200"}.message()), "");
}

// An empty want means that parse_mdtm must refuse the text.
struct MdtmCase {
  const char* name;
  const char* text;
  std::optional<std::string> want;  // the IMF-fixdate
};

// The time needs exactly 14 digits ("short" has 13), with white space allowed around them and a
// fraction only if digits follow the dot. The epoch itself is accepted and the second before it
// refused, so no accepted time is negative. The day is checked against its month, not just against
// 31, and second 60 is refused even though a leap second would be written that way.
const MdtmCase kMdtmCases[] = {
    {"plain", "20240102030405", "Tue, 02 Jan 2024 03:04:05 GMT"},
    {"fraction dropped", "20240102030405.123", "Tue, 02 Jan 2024 03:04:05 GMT"},
    {"white space", "  20240102030405\r\n", "Tue, 02 Jan 2024 03:04:05 GMT"},
    {"epoch", "19700101000000", "Thu, 01 Jan 1970 00:00:00 GMT"},
    {"one second before 1970", "19691231235959", std::nullopt},
    {"minute 60", "20240102036005", std::nullopt},
    {"second 60", "20240102030460", std::nullopt},
    {"hour 24", "20240102240000", std::nullopt},
    {"month 13", "20241302030405", std::nullopt},
    {"30 February", "20240230030405", std::nullopt},
    {"short", "2024010203040", std::nullopt},
    {"dot without digits", "20240102030405.", std::nullopt},
    {"letters", "2024010203040x", std::nullopt},
};

// The greeting's lines as the download's log shows them: as they came, the server's text made safe
// to show and a long banner cut down to its first lines and the line that ends it.
TEST(FtpGreetingLines, AsTheServerSentThemMadeSafeToShow) {
  // Makes 21 lines: 0 to 19 and the closing "220 ready". The last case keeps the first six and the
  // closing one and counts the rest: 6 + 14 + 1 = 21.
  std::string banner = "220-line 0";
  for (int i = 1; i < 20; ++i) banner += "\n220-line " + std::to_string(i);
  banner += "\n220 ready";
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> want;
  };
  // Each control byte inside the line becomes one space, while the printable rest of an escape
  // sequence, such as "[31m", stays; the final BEL leaves nothing behind. The length limit counts
  // bytes, not characters: 4 + 194 bytes leave room for one two-byte letter, which makes 200, and
  // then "..." follows. Counted in characters, a second letter would have fitted.
  const Case cases[] = {
      {"one line", "220 (vsFTPd 3.0.3)", {"220 (vsFTPd 3.0.3)"}},
      {"a welcome banner", "220-Welcome to the archive.\n220-Mirrors: see /pub\n220 ready",
       {"220-Welcome to the archive.", "220-Mirrors: see /pub", "220 ready"}},
      {"escape sequences and a stray CR", "220 \x1b[31mred\x1b[0m\r done\x07", {"220  [31mred [0m  done"}},
      {"bytes that are not UTF-8", "220 caf\xe9 \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d", {"220 caf\uFFFD \u05E9\u05DC\u05D5\u05DD"}},
      {"a line too long", "220 " + std::string(400, 'x'), {"220 " + std::string(196, 'x') + "..."}},
      {"a long line cut on a character", "220 " + std::string(194, 'x') + "\u05E9\u05DC\u05D5",
       {"220 " + std::string(194, 'x') + "\u05E9" + "..."}},
      {"a banner too long",
       banner,
       {"220-line 0", "220-line 1", "220-line 2", "220-line 3", "220-line 4", "220-line 5", "(14 more lines)",
        "220 ready"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ftp::greeting_lines(ftp::Reply{220, c.text}), c.want);
  }
}

TEST(FtpFileTime, ParseMdtm) {
  for (const auto& c : kMdtmCases) {
    SCOPED_TRACE(c.name);
    const auto got = ftp::parse_mdtm(c.text);
    // Equal presence on both sides is what makes *c.want valid below.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(got->http_date, *c.want);
    }
  }
  // One second past the epoch counts as 1, which pins the clock's tick to whole seconds.
  EXPECT_EQ(ftp::parse_mdtm("19700101000001")->time.time_since_epoch().count(), 1);
}

TEST(FtpDataAddress, Pasv) {
  const auto got = ftp::parse_pasv_reply("Entering Passive Mode (10,1,2,3,195,80).");
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->address().to_string(), "10.1.2.3");
  // The last two numbers are the port's high and low byte: 195 * 256 + 80 = 50000.
  EXPECT_EQ(got->port(), 195 * 256 + 80);
  // The six numbers are found without brackets too.
  EXPECT_TRUE(ftp::parse_pasv_reply("=127,0,0,1,4,1").has_value());
  // Each number has to fit in a byte, so 256 is refused, and five numbers are too few.
  EXPECT_FALSE(ftp::parse_pasv_reply("Entering Passive Mode (10,1,2,3,256,80)").has_value());
  EXPECT_FALSE(ftp::parse_pasv_reply("Entering Passive Mode (10,1,2,3,80)").has_value());
}

// The reply carries only a port. Any repeated character may serve as the delimiter, as "!" does
// here, but three must stand before the number. 70000 is refused because it doesn't fit in 16
// bits.
TEST(FtpDataAddress, Epsv) {
  EXPECT_EQ(ftp::parse_epsv_reply("Entering Extended Passive Mode (|||40001|)"), std::optional<std::uint16_t>(40001));
  EXPECT_EQ(ftp::parse_epsv_reply("ok (!!!21!)"), std::optional<std::uint16_t>(21));
  EXPECT_FALSE(ftp::parse_epsv_reply("Entering Extended Passive Mode (|||70000|)").has_value());
  EXPECT_FALSE(ftp::parse_epsv_reply("Entering Extended Passive Mode (||40001|)").has_value());
  EXPECT_FALSE(ftp::parse_epsv_reply("no brackets").has_value());
}

// PORT splits the port into two bytes: 4001 = 15 * 256 + 161. An IPv4-mapped IPv6 address is
// written as plain IPv4, and only a real IPv6 address needs EPRT, where the port stays decimal.
TEST(FtpDataAddress, PortCommand) {
  EXPECT_EQ(ftp::port_command({asio::ip::make_address("127.0.0.1"), 4001}), "PORT 127,0,0,1,15,161");
  EXPECT_EQ(ftp::port_command({asio::ip::make_address("::ffff:10.0.0.2"), 256}), "PORT 10,0,0,2,1,0");
  EXPECT_EQ(ftp::port_command({asio::ip::make_address("2001:db8::1"), 4001}), "EPRT |2|2001:db8::1|4001|");
}

struct ReplyErrorCase {
  const char* name;
  std::uint32_t code;
  std::string body;
  std::string want;
};

// The code comes in separately, so the body may or may not repeat it. If it does, the code goes
// along with the whole run of spaces and hyphens after it, as "426 -- aborted" shows. Only the
// first line is kept.
const ReplyErrorCase kReplyErrorCases[] = {
    {"single line", 550, "550 No such file\r\n", "No such file"},
    {"multi-line keeps the first line", 530, "530-Login incorrect.\r\n530 Bye\r\n", "Login incorrect."},
    {"body without the code", 451, "Local error\nmore", "Local error"},
    {"empty body", 421, "", ""},
    {"several separators", 426, "426 -- aborted", "aborted"},
    {"invalid UTF-8 replaced", 550, "550 bad \xff name", "bad \xEF\xBF\xBD name"},
};

TEST(FtpErrors, ReplyError) {
  for (const auto& c : kReplyErrorCases) {
    SCOPED_TRACE(c.name);
    const auto error = ftp::reply_error(c.code, c.body);
    const auto* reply = error.get_if<DownloadError::FtpReply>();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->code, c.code);
    EXPECT_EQ(reply->text, c.want);
  }
}

TEST(FtpErrors, ClientErrorConversion) {
  const std::string no_certs(tls::kNoCertificatesText);
  // The NetKind in each row is the caller's fallback. Timeouts, TLS errors and server replies
  // override it; the refused connection and the malformed reply take it over. The
  // missing-certificates text is found behind a prefix too, but with its first byte gone the error
  // stays an ordinary TLS one.
  const std::tuple<const char*, ftp::ClientError, NetKind, DownloadError> cases[] = {
      {"timeout whatever the kind", ftp::io_error(std::make_error_code(std::errc::timed_out), "slow"), NetKind::Lost,
       DownloadError::Net{NetKind::Timeout, ""}},
      {"refused connection", ftp::io_error(std::make_error_code(std::errc::connection_refused), "Connection refused"),
       NetKind::Connect, DownloadError::Net{NetKind::Connect, "Connection refused"}},
      {"TLS ignores the kind", ftp::tls_error("certificate verify failed"), NetKind::Lost,
       DownloadError::Net{NetKind::Tls, "certificate verify failed"}},
      {"TLS without certificates", ftp::tls_error("handshake: " + no_certs), NetKind::Connect,
       DownloadError::NoCertificates{}},
      {"TLS text one byte short", ftp::tls_error(no_certs.substr(1)), NetKind::Connect,
       DownloadError::Net{NetKind::Tls, no_certs.substr(1)}},
      {"reply", ftp::reply_failure(530, "530 Login incorrect."), NetKind::Connect,
       DownloadError::FtpReply{530, "Login incorrect."}},
      {"malformed", ftp::malformed("garbage"), NetKind::Lost, DownloadError::Net{NetKind::Lost, "garbage"}},
  };
  for (const auto& [name, error, kind, want] : cases) {
    SCOPED_TRACE(name);
    const auto got = ftp::error_to_download_error(error, kind);
    // Errors are compared by their displayed text and kind(), not as whole objects.
    EXPECT_EQ(download::display_error(got), download::display_error(want));
    EXPECT_EQ(got.kind(), want.kind());
  }
  EXPECT_TRUE(download::error_from_text(NetKind::Connect, no_certs).is<DownloadError::NoCertificates>());
  // substr takes at most 101 bytes, so this holds only while the full text is longer than that: a
  // cut-off text must not match.
  EXPECT_EQ(ftp::holds_no_certificates_text(no_certs.substr(0, 101)), false);
}

struct CredentialsCase {
  const char* name;
  std::optional<std::string> header;
  std::optional<std::pair<std::string, std::string>> want;
};

// The decoded text is split at its first colon, so a password may contain more of them ("a:b").
// The scheme is matched as "Basic" or "basic" but not in capitals. Anything malformed gives no
// credentials rather than an error.
const CredentialsCase kCredentialsCases[] = {
    {"none", std::nullopt, std::nullopt},
    {"basic", "Basic Ym9iOnNlY3JldA==", std::pair<std::string, std::string>{"bob", "secret"}},
    {"lower-case scheme", "basic Ym9iOnNlY3JldA==", std::pair<std::string, std::string>{"bob", "secret"}},
    {"capitals refused", "BASIC Ym9iOnNlY3JldA==", std::nullopt},
    {"two colons", "Basic Ym9iOmE6Yg==", std::pair<std::string, std::string>{"bob", "a:b"}},
    {"no colon", "Basic Ym9i", std::nullopt},
    {"not base64", "Basic !!!!", std::nullopt},
    {"padding required", "Basic Ym9iOmE6Yg", std::nullopt},
    {"trimmed", "Basic   Ym9iOnNlY3JldA==  ", std::pair<std::string, std::string>{"bob", "secret"}},
    {"too short", "Basic", std::nullopt},
    {"control byte", "Basic Ym9i\x01", std::nullopt},
    {"not UTF-8", "Basic /zpw", std::nullopt},  // 0xFF ':' 'p' 'w'
};

TEST(FtpCredentials, BasicHeader) {
  for (const auto& c : kCredentialsCases) {
    SCOPED_TRACE(c.name);
    http::HeaderList headers;
    // Without a header the list stays empty, which differs from a header with an empty value.
    if (c.header) headers.push_back({"Authorization", *c.header});
    EXPECT_EQ(ftp::basic_credentials(headers), c.want);
  }
}

}  // namespace
