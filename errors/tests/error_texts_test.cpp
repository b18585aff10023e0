// The user-facing error sentences: every kind's English text, the cleaning of system texts, and
// the translation of the templates with their values kept as they came.
#include <gtest/gtest.h>

#include "errors/error_texts.h"
#include "errors/error_wording.h"
#include "errors/ui_wording.h"
#include "texts/tests/texts_env.h"
#include "testing/text_case.h"

#include <memory>
#include <tuple>

namespace {

using download::DownloadError;

// Builds an HTTP client failure whose own text is "outer". No expected sentence contains that
// word, so a sentence that quoted this text instead of the last cause would fail its case.
DownloadError client(download::ClientError::Stage stage, bool timeout, std::vector<std::string> causes) {
  return DownloadError::Http{
      std::make_shared<const download::ClientError>(download::ClientError{stage, timeout, "outer", std::move(causes)})};
}

// The message is given apart from the error code, so a case can choose the exact text to be
// cleaned, with or without an "(os error N)" part.
DownloadError io(std::string message) {
  return DownloadError::Io{std::make_shared<const IoError>(IoError{std::make_error_code(std::errc::io_error), message})};
}

// The cases fix the order of the steps: the code is cut first, then white space, then full stops.
// "Access is denied. (os error 5)" loses its code and then the dot before it. In "denied (os error
// 5)." the dot hides the code from the first step, so the code stays and just the dot goes; a
// space after the bracket does the same.
TEST(ErrorTexts, CleanSystemText) {
  const fixture::TextCase<> cases[] = {
      {"message, dot and code", "Access is denied. (os error 5)", "Access is denied"},
      {"words after the bracket", "failed (os error 5) again.", "failed (os error 5) again"},
      {"three dots", "wait...", "wait"},
      {"white space only", " \t\u00a0 ", ""},
      {"dot after the bracket", "denied (os error 5).", "denied (os error 5)"},
      {"two code parts", "a (os error 1) b (os error 2)", "a (os error 1) b"},
      {"space after the bracket", "denied (os error 5) ", "denied (os error 5)"},
      {"unicode spaces around", "\u2003busy\u3000", "busy"},
  };
  // The case name is printed on a failure, as the texts alone can differ by no more than an
  // invisible space.
  for (const auto& c : cases) EXPECT_EQ(errors::clean_system_text(c.text), c.want) << c.name;
}

// Goes through the failures of a download one by one with the UI wording set to English, so the
// size texts here are those of the UI and not the plain ones.
TEST(ErrorTexts, EveryKindInEnglish) {
  // The wording and the language are both process-wide, so each test sets the pair it needs
  // instead of relying on the test that ran before.
  errors::use_ui_language();
  zdtest::use_language("en");
  using Stage = download::ClientError::Stage;
  using R = download::Refusal;
  // Each row holds a case name, the failure and its whole sentence. Sizes count in steps of 1024:
  // 1536 bytes are 1.50 KB, 1023 is one short of a KB and stays in bytes, and 5ull << 30 is 5.00
  // GB. Of several causes the last one is quoted, after cleaning: {"a", "resolve failed"} shows
  // "resolve failed", and " . " cleans to nothing, so no brackets follow. A time-out takes
  // precedence over the stage it happened in.
  const std::tuple<const char*, DownloadError, std::string_view> cases[] = {
      {"status with reason", DownloadError::Status{404}, "the server answered 404 Not Found"},
      {"status without reason", DownloadError::Status{299}, "the server answered 299 <unknown status code>"},
      {"login asked for", DownloadError::Status{401, "Digest, Basic"},
       "the server answered 401 Unauthorized; it asks for a login (Digest, Basic)"},
      {"throttled", DownloadError::Throttled{503, std::chrono::milliseconds(5000)},
       "the server is busy (503 Service Unavailable); try again later"},
      {"disk error drops the code", io("Input/output error. (os error 5)"), "disk error: Input/output error"},
      {"no space in sizes, with the reserve", DownloadError::NoSpace{1536, 1023},
       "not enough disk space: 1.50 KB needed, 1023 bytes free (the last 128.00 MB of a drive are kept free)"},
      {"no space at all", DownloadError::NoSpace{17 * 1048576, 0},
       "not enough disk space: 17.00 MB needed, 0 bytes free (the last 128.00 MB of a drive are kept free)"},
      {"too big", DownloadError::TooBigForDrive{5ull << 30, "FAT32"},
       "5.00 GB is too big for this FAT32 drive (files up to 4 GB)"},
      {"in use", DownloadError::InUse{"/d/f.zip"}, "already being downloaded: /d/f.zip"},
      {"ftp reply", DownloadError::FtpReply{550, "No such file"}, "the FTP server answered 550 No such file"},
      {"time-out with code", DownloadError::Net{download::NetKind::Timeout, "timed out (os error 110)"},
       "the server did not answer in time (timed out)"},
      {"time-out without cause", DownloadError::Net{download::NetKind::Timeout, ""}, "the server did not answer in time"},
      {"client time-out wins", client(Stage::Connect, true, {"a", "resolve failed"}),
       "the server did not answer in time (resolve failed)"},
      {"client cause with an address", client(Stage::Connect, false, {"see https://x.example/a?t=1"}),
       "cannot connect to the server"},
      {"client body", client(Stage::Decode, false, {}), "the connection was lost while receiving data"},
      {"a proxy that refused", DownloadError::Http{std::make_shared<const download::ClientError>(download::ClientError{
                                   Stage::Connect, false, "outer", {"Couldn't connect to server."}, "127.0.0.1:1"})},
       "cannot connect to the proxy 127.0.0.1:1 (Couldn't connect to server)"},
      {"a proxy's own error page", DownloadError::Http{std::make_shared<const download::ClientError>(download::ClientError{
                                       Stage::Connect, false, "outer", {"the proxy answered 403 itself"}, "127.0.0.1:3128", 403})},
       "the proxy 127.0.0.1:3128 refused the request (403 Forbidden)"},
      {"client redirect", client(Stage::Redirect, false, {" . "}), "too many redirects"},
      {"client redirect refused", client(Stage::RedirectRefused, false, {"it leads to a file: address"}),
       "the redirect was refused (it leads to a file: address)"},
      {"client other", client(Stage::Other, false, {"boom."}), "network error (boom)"},
      {"adapter", DownloadError::Adapter{{net::AdapterError::Family{"eth1", "2001:db8::1"}}},
       "2001:db8::1 can't be reached through eth1: it has no address of that kind (IPv4 or IPv6)"},
      {"checksum", DownloadError::ChecksumMismatch{"SHA-256"},
       "the file's SHA-256 checksum doesn't match (the data is kept; redownload it)"},
      {"drive refusal", DownloadError::Refused{R{R::Drive{"quota exceeded"}}},
       "Google Drive won't give this file now: quota exceeded (signing in to Google in your browser often helps; "
       "otherwise, try again later)"},
      {"service refusal", DownloadError::Refused{R{R::Service{"AllDebrid", {download::DebridErrorKind::NotPremium}}}},
       "AllDebrid: this needs a premium account"},
      {"no certificates", DownloadError::NoCertificates{},
       "this computer has no certificates to check the server with: install the ca-certificates package, then try "
       "again"},
      {"path too long", DownloadError::PathTooLong{"/d/x"},
       "the path or one of its names is too long for the file system: /d/x"},
  };
  for (const auto& [name, error, want] : cases) EXPECT_EQ(errors::user_error_text(error), want) << name;
}

// Covers the texts that are not a download's own: tool installs, tool runs, torrents and debrid
// services.
TEST(ErrorTexts, ToolsTorrentsAndServices) {
  errors::use_ui_language();
  zdtest::use_language("en");
  using U = tools_update::ToolUpdateError;
  // The system's code stays in this sentence, unlike in a download's disk error, because
  // update_error_text() passes the detail on uncleaned.
  EXPECT_EQ(errors::update_error_text(U::disk("/t/yt-dlp: Permission denied (os error 13)")),
            "its files could not be written: /t/yt-dlp: Permission denied (os error 13)");
  EXPECT_EQ(errors::update_error_text(U::too_old("gallery-dl", "1.19.3", "1.20.0")),
            "gallery-dl 1.19.3 is too old: Zaro needs 1.20.0 or newer");
  EXPECT_EQ(errors::update_error_text(U::no_asset("checksums.sha256")), "the release has no checksums.sha256");
  // With no engine failure attached, the detail is the whole sentence and goes through no
  // template.
  EXPECT_EQ(errors::update_error_text(U::other("cannot connect to the server")), "cannot connect to the server");
  EXPECT_EQ(errors::tool_run_error_text(proc::ToolError::start("yt-dlp", std::make_error_code(std::errc::permission_denied))),
            "could not start yt-dlp: Permission denied");
  // The sentence names the path, but the reason given with it, "a device name", is not shown.
  EXPECT_EQ(errors::torrent_error_text(torrent::TorrentError::unsafe_name("docs/CON.txt", "a device name")),
            "this torrent has a file name that isn't safe to write, so it wasn't added: docs/CON.txt");
  EXPECT_EQ(errors::torrent_error_text(torrent::other_error("unsupported URL protocol")), "unsupported URL protocol");
  using C = debrid::DebridErrorKind::Code;
  // The 30 seconds don't appear: this template has no placeholder but the service, so the sentence
  // says "in a minute" for whatever wait the fault carries.
  EXPECT_EQ(errors::service_error_text("Real-Debrid", debrid::DebridErrorKind::too_many_requests(std::chrono::seconds(30))),
            "Real-Debrid asks to slow down; Zaro will try again in a minute");
  // The one service fault whose sentence does not name the service, so "Premiumize" must be absent
  // here.
  EXPECT_EQ(errors::service_error_text("Premiumize", debrid::DebridErrorKind::unsafe_name("../x")),
            "A file of this torrent can't be saved safely: ../x");
  EXPECT_EQ(errors::service_error_text("Premiumize", debrid::DebridErrorKind::other("busy")), "Premiumize: busy");
  // Checks a row near the end of the template table, index 12. A template added or lost before it
  // would shift the rows and show a neighbour's sentence.
  EXPECT_EQ(errors::service_error_text("AllDebrid", debrid::DebridErrorKind::of(C::ServiceDown)),
            "AllDebrid is not responding; try again later");
}

// Shows which parts of a sentence change with the language. The template is translated; what fills
// it is not, so the reason phrase "Not Found" and the system's "Input/output error" stay English
// inside German sentences.
TEST(ErrorTexts, TranslatedTemplatesKeepTheirValues) {
  errors::use_ui_language();
  zdtest::use_language("de");
  EXPECT_EQ(errors::user_error_text(DownloadError::Status{404}), "der Server antwortete 404 Not Found");
  EXPECT_EQ(errors::user_error_text(io("Input/output error (os error 5)")), "Festplattenfehler: Input/output error");
  // The service's name stands at the start in both languages, as a value and not as part of the
  // translated text.
  EXPECT_EQ(errors::service_error_text("Real-Debrid", debrid::DebridErrorKind::of(debrid::DebridErrorKind::Code::SignIn)),
            "Real-Debrid: bitte neu anmelden (Optionen → Konten)");
  EXPECT_EQ(errors::torrent_error_text(torrent::TorrentError::not_torrent()),
            "das ist kein Magnet-Link und keine .torrent-Datei");
  // Carried texts are shown exactly as they came, whatever the language.
  EXPECT_EQ(errors::torrent_error_text(torrent::other_error("torrent engine said no")), "torrent engine said no");
  EXPECT_EQ(errors::update_error_text(tools_update::ToolUpdateError::other("already a finished text")),
            "already a finished text");
  // Puts English back, since the language outlives this test.
  zdtest::use_language("en");
}

// An install, update or tool run that failed in the engine shows the engine's failure in the UI language;
// the error's own text, for the logs, stays the engine's English.
TEST(ErrorTexts, ToolUpdateFailuresOfTheEngineAreTranslated) {
  errors::use_ui_language();
  zdtest::use_language("de");
  using U = tools_update::ToolUpdateError;
  // Each row holds a case name, the error, the sentence shown and the line logged. The first three
  // errors are built from an engine failure, which is what lets the UI put them into German. The
  // last is built from a finished text, so it is shown as it came, and its address is kept, too.
  const std::tuple<const char*, U, std::string_view, std::string_view> cases[] = {
      {"network", U::network(DownloadError::Status{404}), "der Server antwortete 404 Not Found",
       "network: server answered 404"},
      {"download", U::other(io("Input/output error (os error 5)")), "Festplattenfehler: Input/output error",
       "disk: Input/output error (os error 5)"},
      {"adapter", U::adapter(net::AdapterError{net::AdapterError::Down{"eth1"}}),
       "der Netzwerkadapter eth1 ist nicht verbunden", "the network adapter eth1 is not connected"},
      {"a text without an engine failure", U::network("the answer from https://x.example/a is too large"),
       "the answer from https://x.example/a is too large", "network: the answer from https://x.example/a is too large"},
  };
  for (const auto& [name, error, shown, logged] : cases) {
    // Shown and logged text are checked on the same error, so a change that translates the log or
    // leaves the UI in English fails here.
    EXPECT_EQ(errors::update_error_text(error), shown) << name;
    EXPECT_EQ(tools_update::describe_error(error), logged) << name;
  }
  // The same adapter failure before a tool runs.
  const auto run = proc::ToolError::adapter(net::AdapterError{net::AdapterError::Down{"eth1"}});
  // Goes through tool_run_error_text(), which hands a stored adapter failure to
  // adapter_error_text(); its result must match the sentence an update shows for the same adapter.
  EXPECT_EQ(errors::tool_run_error_text(run), "der Netzwerkadapter eth1 ist nicht verbunden");
  EXPECT_EQ(proc::describe(run), "the network adapter eth1 is not connected");
  zdtest::use_language("en");
}

// Without a UI language (the command line): the English templates, values without direction marks.
TEST(ErrorTexts, PlainWordingFillsTheEnglishTemplates) {
  errors::set_wording(errors::plain_wording());
  // German is chosen on purpose: the plain wording looks up no translation, so the sentences below
  // must stay English all the same.
  zdtest::use_language("de");
  EXPECT_EQ(errors::user_error_text(DownloadError::Status{404}), "the server answered 404 Not Found");
  // The sizes come from the engine's text here, which writes the reserve as "128 MB" where the UI
  // wording writes "128.00 MB".
  EXPECT_EQ(errors::user_error_text(DownloadError::NoSpace{1536, 1023}),
            "not enough disk space: 1.50 KB needed, 1023 bytes free (the last 128 MB of a drive are kept free)");
  // The value contains the very placeholder it fills. It must come out once and unchanged, without
  // being filled again.
  EXPECT_EQ(errors::user_error_text(DownloadError::InUse{"/d/{path}.zip"}), "already being downloaded: /d/{path}.zip");
  // The value looks like the template's other placeholder. A second pass over the filled sentence
  // would give "AllDebrid: AllDebrid".
  EXPECT_EQ(errors::service_error_text("AllDebrid", debrid::DebridErrorKind::other("{service}")), "AllDebrid: {service}");
  // Puts the UI wording back as well as the language, because set_wording() changes it for the
  // whole process.
  errors::use_ui_language();
  zdtest::use_language("en");
}

}  // namespace
