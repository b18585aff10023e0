/*
 * Pins down how failures of a download are sorted into kinds and worded for the user. Errors are
 * built directly, or converted from client, transport or file-system errors, and then compared by
 * kind and by exact display text, so rewording a message means changing its row here. Most tests
 * loop over a table, with a trace that names the failing row. The tests share no state and can run
 * in any order. The expected system texts and error numbers are those of Linux.
 */
#include "engine/download_error.h"

#include "engine/transfer/failure_meaning.h"

#include "engine/http/internal/client_error.h"
#include "engine/net/lookup_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <tuple>

namespace {

using download::ClientError;
using download::DownloadError;
using E = DownloadError;
using Stage = ClientError::Stage;

// Builds an HTTP failure from the parts that decide its text: the stage, the time-out flag and the
// chain of causes, outermost first. The message is the same for every caller, and no expected text
// contains it, so a row that showed "client error" would fail.
DownloadError http(Stage stage, bool timeout, std::vector<std::string> causes) {
  return E::Http{std::make_shared<const ClientError>(ClientError{stage, timeout, "client error", std::move(causes)})};
}

// The number is zero and the detail empty, so the text after the service's name can come from the
// kind alone.
DownloadError service_refusal(download::DebridErrorKind kind) {
  return E::Refused{download::Refusal{download::Refusal::Service{"Real-Debrid", download::DebridFault{kind, 0, ""}}}};
}

// Each row holds an error, its position among the variants and its full text. The Io row goes
// through the converter, so it also covers the system's message with its code: EACCES gives
// "Permission denied (os error 13)". Not every payload field is shown: the 30 seconds in the
// Throttled row appear nowhere in its text.
TEST(DownloadError, VariantsKeepTheirOrderAndTexts) {
  const std::tuple<DownloadError, int, std::string> cases[] = {
      {http(Stage::Other, false, {}), 0, "network error"},
      {E::Status{404}, 1, "server answered 404"},
      {E::BotCheck{}, 2, "the site's bot check refused the download"},
      {E::Throttled{503, std::chrono::seconds(30)}, 3, "server busy (503)"},
      {E::BadRange{"bytes 5-9/10"}, 4, "server sent an unexpected range: bytes 5-9/10"},
      {E::ShortBody{}, 5, "connection closed before the segment was complete"},
      {E::FileChanged{}, 6, "the file changed on the server"},
      {E::NoRanges{}, 7, "the server does not support ranges"},
      {E::BadState{"segments do not cover the file"}, 8, "cannot resume: segments do not cover the file"},
      {disk::error_from_io(std::error_code(EACCES, std::system_category())), 9,
       "disk: Permission denied (os error 13)"},
      {E::NoSpace{1'073'741'824, 536'870'912}, 10, "not enough disk space: 1.00 GB needed, 512 MB free"
        " (the last 128 MB of a drive are kept free)"},
      {E::DiskFull{}, 11, "the disk is full"},
      {E::TooBigForDrive{4'294'967'296, "FAT32"}, 12, "4.00 GB is too big for this FAT32 drive (files up to 4 GB)"},
      {E::Cancelled{}, 13, "cancelled"},
      {E::Adapter{net::AdapterError{net::AdapterError::Down{"Wi-Fi"}}}, 14, "the network adapter Wi-Fi is not connected"},
      {E::InUse{"/d/f.zip"}, 15, "already being downloaded: /d/f.zip"},
      {E::DestinationUnavailable{"/mnt/share"}, 16,
       "the folder /mnt/share is not available (drive removed or network share offline?)"},
      {E::DriveGone{}, 17, "the drive or network share is no longer available"},
      {E::PathTooLong{"/d/x"}, 18, "the path or one of its names is too long for the file system: /d/x"},
      {E::GotWebPage{}, 19, "the server sent a web page instead of the file (sign-in needed or the link expired?)"},
      {E::RangesUnavailable{}, 20, "the server did not send the requested part"},
      {E::LinkExpired{}, 21, "the download link has expired (refresh the download address)"},
      {E::SlowConnection{}, 22, "much slower than the other connections; reconnecting"},
      {E::ChecksumMismatch{"SHA-256"}, 23,
       "the file's SHA-256 checksum doesn't match (the data is kept; redownload it)"},
      {E::FtpReply{550, "No such file"}, 24, "the FTP server answered 550 No such file"},
      {E::Net{download::NetKind::Tls, ""}, 25, "the secure connection failed"},
      {service_refusal(download::DebridErrorKind::NotPremium), 26, "Real-Debrid: this needs a premium account"},
      {E::NoCertificates{}, 27,
       "this system has no trusted certificates to check the server with (install the ca-certificates package)"},
  };
  // Tags run from 0 to 27, which makes 28 rows. A new kind needs its own row and a higher count
  // here; a dropped row stops the test before the loop.
  ASSERT_EQ(std::size(cases), 28u);
  for (const auto& [error, tag, text] : cases) {
    SCOPED_TRACE(text);
    // The kind's number and the variant's index are checked against the same tag, so the
    // enumerators and the variant's alternatives must stay in the same order. Moving NoSpace in
    // only one of the two lists would break one of these two checks at tag 10.
    EXPECT_EQ(static_cast<int>(error.kind()), tag);
    EXPECT_EQ(static_cast<int>(error.variant().index()), tag);
    EXPECT_EQ(download::display_error(error), text);
  }
}

// Covers kinds whose wording depends on what they carry. A detail goes in parentheses after a
// network failure's text and is left out, parentheses included, when empty. For a service refusal,
// Other shows just the detail after the service's name, UnsafeName puts it after fixed words, and
// the 30 given with TooManyRequests isn't printed.
TEST(DownloadError, PayloadTexts) {
  using download::DebridErrorKind;
  using download::Refusal;
  // The last row holds the byte 0xFF, which is never valid in UTF-8; the text must show U+FFFD in
  // its place, so a path with odd bytes still gives a displayable message.
  const std::pair<DownloadError, std::string> cases[] = {
      {E::Net{download::NetKind::Connect, "couldn't look up x.example with the system: no such host"},
       "cannot connect to the server (couldn't look up x.example with the system: no such host)"},
      {E::Net{download::NetKind::Timeout, ""}, "the server did not answer in time"},
      {E::Net{download::NetKind::Lost, "reset"}, "the connection was lost while receiving data (reset)"},
      {E::Refused{Refusal{Refusal::Drive{"quota exceeded"}}}, "Google Drive won't give this file now: quota exceeded"},
      {E::Refused{Refusal{Refusal::SignIn{}}},
       "this Google Drive file needs you to sign in: sign in to Google in your browser, then download it from there"},
      {E::Refused{Refusal{Refusal::NoAccess{}}},
       "your Google account has no access to this file, or its owner turned off downloading"},
      {E::Refused{Refusal{Refusal::Folder{}}}, "this is a Google Drive folder, not a file"},
      {E::Refused{Refusal{Refusal::Service{"AllDebrid", {DebridErrorKind::UnsafeName, 0, "a/b"}}}},
       "AllDebrid: a file's name can't be written safely: a/b"},
      {E::Refused{Refusal{Refusal::Service{"Premiumize", {DebridErrorKind::Other, 0, "odd answer"}}}},
       "Premiumize: odd answer"},
      {E::Refused{Refusal{Refusal::Service{"Premiumize", {DebridErrorKind::TooManyRequests, 30, ""}}}},
       "Premiumize: too many requests; slowing down"},
      {E::Adapter{net::AdapterError{net::AdapterError::Family{"eth1", "::1"}}},
       "::1 can't be reached through eth1: it has no address of that kind (IPv4 or IPv6)"},
      {E::Adapter{net::AdapterError{net::AdapterError::Unbound{"eth1"}}},
       "a server on this computer sent the download elsewhere, which would not go through eth1"},
      {E::Adapter{net::AdapterError{net::AdapterError::NotSupported{"eth1", "FTP"}}},
       "FTP, can't go through a chosen network adapter (eth1) yet"},
      {E::InUse{std::string("/d/bad\xff.zip")}, "already being downloaded: /d/bad\uFFFD.zip"},
  };
  for (const auto& [error, text] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(download::display_error(error), text);
  }
}

// The last entry of the chain is the one shown, after its error code and final full stop are
// removed: "Connection refused (os error 111)" becomes "Connection refused". The time-out flag is
// looked at before the stage, so a body read that timed out isn't reported as a lost connection. A
// cause made up of only an error code is empty once stripped and adds no parentheses.
TEST(DownloadError, HttpTextNamesOnlyTheLowestCause) {
  const std::tuple<const char*, DownloadError, std::string> cases[] = {
      {"no cause", http(Stage::Request, false, {}), "network error"},
      {"time-out wins over the stage", http(Stage::Body, true, {"operation timed out"}),
       "the server did not answer in time (operation timed out)"},
      {"connect", http(Stage::Connect, false, {"tcp connect error", "Connection refused (os error 111)"}),
       "cannot connect to the server (Connection refused)"},
      {"only the last cause", http(Stage::Connect, false, {"middle cause", "lowest cause"}),
       "cannot connect to the server (lowest cause)"},
      {"body", http(Stage::Body, false, {"unexpected end of file."}),
       "the connection was lost while receiving data (unexpected end of file)"},
      {"decode", http(Stage::Decode, false, {"bad gzip"}), "the connection was lost while receiving data (bad gzip)"},
      {"redirects", http(Stage::Redirect, false, {}), "too many redirects"},
      {"an address in the detail is never shown",
       http(Stage::Request, false, {"error sending request for url (https://user:pw@x.example/f)"}), "network error"},
      {"an empty detail", http(Stage::Request, false, {" (os error 5)"}), "network error"},
  };
  for (const auto& [name, error, text] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(download::display_error(error), text);
  }
}

// The number of decimals shrinks as the value grows: two below 10, one from 10, none by 100. Both
// the unit and the decimals are chosen before rounding, so 1,048,575 bytes, which is 1023.999 KB,
// reads "1024 KB" and not "1.00 MB". The largest input, just under 2^64, divided by 2^50 rounds to
// 16384 PB.
TEST(DownloadError, SizeText) {
  const std::pair<std::uint64_t, const char*> cases[] = {
      {0, "0 bytes"},
      {1023, "1023 bytes"},
      {1024, "1.00 KB"},
      {10'239, "10.00 KB"},  // 9.999 KB: two decimals below 10, rounded
      {10'240, "10.0 KB"},
      {102'400, "100 KB"},
      {1'048'575, "1024 KB"},
      {1'048'576, "1.00 MB"},
      {536'870'912, "512 MB"},
      {1'073'741'824, "1.00 GB"},
      {4'294'967'296, "4.00 GB"},
      {1'099'511'627'776, "1.00 TB"},
      {1'125'899'906'842'624, "1.00 PB"},
      {UINT64_MAX, "16384 PB"},  // no unit past PB
  };
  for (const auto& [bytes, text] : cases) {
    SCOPED_TRACE(bytes);
    EXPECT_EQ(download::size_text(bytes), text);
  }
}

// Codes for a vanished device or share become DriveGone, and a used-up quota counts as a full disk
// just like ENOSPC. The other codes tried here stay Io, even a missing file.
TEST(DownloadError, FileSystemErrors) {
  const std::tuple<const char*, int, DownloadError::Kind> cases[] = {
      {"device gone", ENODEV, E::Kind::DriveGone},
      {"no medium", ENOMEDIUM, E::Kind::DriveGone},
      {"stale network handle", ESTALE, E::Kind::DriveGone},
      {"network file system gone", ENOTCONN, E::Kind::DriveGone},
      {"disk full", ENOSPC, E::Kind::DiskFull},
      {"quota", EDQUOT, E::Kind::DiskFull},
      {"access denied", EACCES, E::Kind::Io},
      {"missing", ENOENT, E::Kind::Io},
  };
  for (const auto& [name, err, kind] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(disk::error_from_io(std::error_code(err, std::system_category())).kind(), kind);
  }
  // A write that found no room names the folder it wrote into.
  const DownloadError full = disk::error_from_io(std::error_code(ENOSPC, std::system_category()), "write",
                                                 "/mnt/small/film.mkv.vorq.part");
  // Given a path, the converter names the parent folder and not the part file, so
  // "/mnt/small/film.mkv.vorq.part" is reported as "/mnt/small". Without a path the text ends
  // after "the disk is full".
  ASSERT_TRUE(full.is<E::DiskFull>());
  EXPECT_EQ(download::display_error(full), "the disk is full: no room left in /mnt/small");
  // An error another routine worded keeps its kind and its own text.
  IoError saved{std::error_code(ENOSPC, std::system_category()), "cannot save /d/f.vorq.json: the disk is full"};
  // The kind follows the error code inside the IoError, so a caller's own wording doesn't hide a
  // full disk.
  EXPECT_EQ(disk::error_from_io(saved).kind(), E::Kind::DiskFull);
  IoError denied{std::error_code(EACCES, std::system_category()), "cannot save /d/f: access denied"};
  const DownloadError io = disk::error_from_io(denied);
  // The pointers from get_if are dereferenced unchecked further down, so a wrong kind has to end
  // the test here.
  ASSERT_TRUE(io.is<E::Io>());
  // Only the "disk: " prefix is added; the system's message and code number are not appended to a
  // text that is already worded.
  EXPECT_EQ(download::display_error(io), "disk: cannot save /d/f: access denied");
  // Copies share the inner error.
  const DownloadError copy = io;
  // Compares addresses, not contents: two equal but separate inner errors would fail.
  EXPECT_EQ(copy.get_if<E::Io>()->error.get(), io.get_if<E::Io>()->error.get());
}

// Missing certificates are recognised by their sentence, whether it is the last cause or the
// client error's own message with no causes at all. Another TLS failure, such as "bad
// certificate", stays an ordinary Http error.
TEST(DownloadError, WrapClientError) {
  // The same sentence is the display text of NoCertificates in the first table, so the two
  // literals have to change together.
  const std::string no_certs =
      "this system has no trusted certificates to check the server with (install the ca-certificates package)";
  EXPECT_TRUE(download::wrap_client_error(ClientError{Stage::Connect, false, "tls", {"a", no_certs}}).is<E::NoCertificates>());
  EXPECT_TRUE(download::wrap_client_error(ClientError{Stage::Connect, false, no_certs, {}}).is<E::NoCertificates>());
  EXPECT_TRUE(download::wrap_client_error(ClientError{Stage::Connect, false, "tls", {"bad certificate"}}).is<E::Http>());
}

// Converts an error from the transfer layer, then checks both its text and whether the first
// request would be tried again.
TEST(DownloadError, FromTransportErrors) {
  struct Case {
    const char* name;
    http::Error error;
    // What the download was doing when the error came. The error's own kind can outweigh it: a
    // Connect failure during Request reads "cannot connect to the server", not "network error".
    Stage during;
    std::string text;
    // Kept apart from the text because equal wording can hide different decisions: a cut body and
    // a bad encoding both read as a lost connection, but only the cut body is retried.
    bool retry;
  };
  // The bad-address row carries a URL in its detail, and the expected text shows none of it.
  const Case cases[] = {
      {"refused", {http::ErrorKind::Connect, 7, "Failed to connect to 127.0.0.1 port 1: Connection refused"},
       Stage::Request, "cannot connect to the server (Failed to connect to 127.0.0.1 port 1: Connection refused)", true},
      {"lookup", {http::ErrorKind::Resolve, 6, "Could not resolve host: x.invalid"}, Stage::Request,
       "cannot connect to the server (Could not resolve host: x.invalid)", true},
      {"time-out while reading", {http::ErrorKind::Timeout, 28, "Operation timed out"}, Stage::Body,
       "the server did not answer in time (Operation timed out)", true},
      {"cut body", {http::ErrorKind::Interrupted, 18, "transfer closed with 5 bytes remaining"}, Stage::Body,
       "the connection was lost while receiving data (transfer closed with 5 bytes remaining)", true},
      {"bad encoding", {http::ErrorKind::Protocol, 61, "Unrecognized content encoding"}, Stage::Body,
       "the connection was lost while receiving data (Unrecognized content encoding)", false},
      {"bad address", {http::ErrorKind::BadRequest, 3, "URL rejected: http://x y/"}, Stage::Request, "network error",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const DownloadError e = download::error_from_client(c.error, c.during);
    EXPECT_EQ(download::display_error(e), c.text);
    EXPECT_EQ(download::failure_meaning(e, download::FailureSite::FirstRequest).action,
              c.retry ? download::FailureAction::Retry : download::FailureAction::Fail);
  }
  // Cancelling during the body must come out as Cancelled and not as an Http failure, or a stop
  // would read like a lost connection.
  EXPECT_TRUE(download::error_from_client(http::Error{http::ErrorKind::Cancelled, 0, "cancelled"}, Stage::Body)
                  .is<E::Cancelled>());
}

// Only a code at the very end is removed, and only one: "a (os error 1) b (os error 2)" keeps the
// first. Outer spaces and all final dots go too, so "  dots... " becomes "dots". A code followed
// by more text is left as it is.
TEST(DownloadError, StripOsErrorCode) {
  const std::pair<const char*, const char*> cases[] = {
      {"Access is denied. (os error 5)", "Access is denied"},
      {"Connection refused (os error 111)", "Connection refused"},
      {"a (os error 1) b (os error 2)", "a (os error 1) b"},
      {"no code here", "no code here"},
      {"  dots... ", "dots"},
      {"(os error 5) trailing", "(os error 5) trailing"},
  };
  for (const auto& [in, out] : cases) {
    SCOPED_TRACE(in);
    EXPECT_EQ(download::strip_os_error_code(in), out);
  }
}

// LookupFailed takes the resolver first and the name second, while its text prints them the other
// way round, so swapped arguments would show up here.
TEST(LookupError, Texts) {
  using dns::LookupError;
  EXPECT_EQ(dns::display_lookup_error({LookupError::ResolverFailed{"DNS over HTTPS", "bad answer"}}),
            "DNS over HTTPS: bad answer");
  EXPECT_EQ(dns::display_lookup_error({LookupError::LookupFailed{"1.1.1.1", "x.example", "timed out"}}),
            "couldn't look up x.example with 1.1.1.1: timed out");
  EXPECT_EQ(dns::display_lookup_error({LookupError::NoSuchName{"1.1.1.1", "x.example"}}),
            "1.1.1.1 says x.example doesn't exist");
  // An adapter problem keeps the adapter error's own wording, with no resolver put in front.
  EXPECT_EQ(dns::display_lookup_error({LookupError::AdapterProblem{{net::AdapterError::Down{"eth0"}}}}),
            "the network adapter eth0 is not connected");
}

}  // namespace
