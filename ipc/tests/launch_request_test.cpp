/*
 * Runs ipc::parse_launch_args over a table of argument lists and compares each result with the
 * expected request. An expected nullopt means that nothing in the arguments was recognised, while
 * LaunchRequest{} means that a switch was recognised but left no field set. A new rule for the
 * command line is covered by adding a row.
 */
#include "ipc/launch_request.h"

#include "ipc/tests/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <tuple>

namespace {

using ipc::LaunchRequest;

// Each lambda sets just the fields that the arguments should change.
constexpr auto with = ipc_test::request_with;

// Switches lose any mix of leading dashes and slashes, then match as whole words in either case:
// "-/-s" becomes s, "--d" and "d" are the same switch, and "dd" is none. The argument after d is
// taken as the address unexamined, so "/d", "/s" gives the address "/s" and does not start the
// queue.
TEST(LaunchArgs, Cases) {
  // Bare addresses are recognised in any capitals but keep their spelling. A file address with no
  // host or with localhost becomes a local path with %20 decoded, while one on another host stays
  // as it is. The value of show is lower-cased in ASCII only, so "ÉTAT" becomes "État", and a path
  // after theme-add: keeps its case.
  const std::tuple<const char*, std::vector<std::string>, std::optional<LaunchRequest>> cases[] = {
      {"no arguments", {}, std::nullopt},
      {"bare web address", {"https://example.com/a.zip"}, with([](LaunchRequest& r) { r.url = "https://example.com/a.zip"; })},
      {"bare address, its scheme in capitals, beside a switch",
       {"HTTP://e.com/a", "/n"}, with([](LaunchRequest& r) { r.url = "HTTP://e.com/a"; r.silent = true; })},
      {"bare ftp address", {"ftp://e.com/a"}, with([](LaunchRequest& r) { r.url = "ftp://e.com/a"; })},
      {"bare ftps address", {"Ftps://e.com/a"}, with([](LaunchRequest& r) { r.url = "Ftps://e.com/a"; })},
      {"a scheme alone is no address", {"https://"}, std::nullopt},
      {"another scheme is no download", {"mailto:a@e.com", "sftp://e.com/a"}, std::nullopt},
      {"update switch is not ours", {"/updated"}, std::nullopt},
      {"empty arguments skipped", {"", ""}, std::nullopt},
      {"prefix only", {"--", "/"}, std::nullopt},
      {"full download",
       {"/d", "https://e.com/a.zip", "/p", "/home/u/dl", "/f", "A.zip", "/a", "/n"},
       with([](LaunchRequest& r) {
         // The switches d, p and f each consume the next argument, which is why "/home/u/dl" is
         // not read as a switch; a and n stand alone and set later and silent.
         r.url = "https://e.com/a.zip";
         r.dir = "/home/u/dl";
         r.name = "A.zip";
         r.later = true;
         r.silent = true;
       })},
      {"-D", {"-D", "u"}, with([](LaunchRequest& r) { r.url = "u"; })},
      {"--d", {"--d", "u"}, with([](LaunchRequest& r) { r.url = "u"; })},
      {"//d", {"//d", "u"}, with([](LaunchRequest& r) { r.url = "u"; })},
      {"bare d", {"d", "u"}, with([](LaunchRequest& r) { r.url = "u"; })},
      {"mixed prefix", {"-/-s"}, with([](LaunchRequest& r) { r.start_queue = true; })},
      {"dd is no switch", {"dd", "u"}, std::nullopt},
      {"d last", {"/d"}, LaunchRequest{}},
      {"d last drops an earlier address", {"/d", "u", "/d"}, LaunchRequest{}},
      {"value taken whatever it is", {"/d", "/s"}, with([](LaunchRequest& r) { r.url = "/s"; })},
      {"show lower-cased", {"show", "Downloads"}, with([](LaunchRequest& r) { r.show = "downloads"; })},
      {"SHOW keeps non-ASCII", {"SHOW", "ÉTAT"}, with([](LaunchRequest& r) { r.show = "État"; })},
      {"theme file keeps its path", {"-show", "Theme-Add:/Home/U/Ocean.TOML"},
       with([](LaunchRequest& r) { r.show = "theme-add:/Home/U/Ocean.TOML"; })},
      {"theme file made absolute", {"-show", "theme-add:t/Ocean.toml"},
       with([](LaunchRequest& r) { r.show = "theme-add:" + (std::filesystem::current_path() / "t/Ocean.toml").string(); })},
      {"magnet in capitals", {"MAGNET:?xt=urn:btih:ABC"}, with([](LaunchRequest& r) { r.url = "MAGNET:?xt=urn:btih:ABC"; })},
      {"torrent path", {"/home/u/Movie.TORRENT"}, with([](LaunchRequest& r) { r.url = "/home/u/Movie.TORRENT"; })},
      {"torrent file from a desktop launcher", {"file:///home/u/My%20Movie.torrent"},
       with([](LaunchRequest& r) { r.url = "/home/u/My Movie.torrent"; })},
      {"the same with the host localhost", {"FILE://localhost/t/a.torrent"}, with([](LaunchRequest& r) { r.url = "/t/a.torrent"; })},
      {"a file address of another computer stays", {"file://nas/t/a.torrent"},
       with([](LaunchRequest& r) { r.url = "file://nas/t/a.torrent"; })},
      {"h alone", {"/h"}, LaunchRequest{}},
      {"q alone", {"-q"}, LaunchRequest{}},
      {"last address wins", {"/d", "u", "magnet:?xt=1"}, with([](LaunchRequest& r) { r.url = "magnet:?xt=1"; })},
      {"startup and exit", {"--startup", "/EXIT"}, with([](LaunchRequest& r) { r.startup = true; r.exit = true; })},
      {"unknown words ignored", {"/x", "/s", "hello"}, with([](LaunchRequest& r) { r.start_queue = true; })},
  };
  for (const auto& [name, args, want] : cases) {
    SCOPED_TRACE(name);
    // An empty optional equals only another empty one, so this keeps nullopt and LaunchRequest{}
    // apart.
    EXPECT_EQ(ipc::parse_launch_args(args), want);
  }
}

}  // namespace
