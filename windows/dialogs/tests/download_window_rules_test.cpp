// The pure rules of the windows around a download's life: the limit texts of the Speed Limiter
// settings, the seconds the power-off countdown shows, the place of the find window's Find button
// and when it is enabled, the saved path as the completion window shows it, the archive's name, and
// where a download came from as its File Properties tell it, with the country of its server.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/limits/speed_settings.h"
#include "app/queues/power_countdown.h"
#include "windows/dialogs/archive_windows.h"
#include "windows/dialogs/complete_window.h"
#include "windows/dialogs/find_window.h"
#include "windows/dialogs/server_country.h"
#include "windows/dialogs/where_from.h"

namespace {

using namespace std::chrono_literals;

// A limit counts only when the whole text is digits with at most one leading plus; anything else,
// and zero, falls back to 1 instead of failing. Large values are held at 9,999,999, so 12345678 is
// capped, but the 25-digit text no longer fits 64 bits and gives 1, not the cap.
TEST(DownloadWindowRules, LimitTextsReadAsWholeKilobytes) {
  struct Case {
    const char* text;
    std::uint64_t limit;
  };
  for (const Case& c : {Case{"250", 250}, Case{"+250", 250}, Case{"", 1}, Case{"0", 1}, Case{"+", 1}, Case{"-5", 1},
                        Case{" 5", 1}, Case{"5 ", 1}, Case{"1,000", 1}, Case{"++5", 1}, Case{"9999999", 9'999'999},
                        Case{"12345678", 9'999'999}, Case{"1234567890123456789012345", 1}}) {
    EXPECT_EQ(app::limit_from_text(c.text), c.limit) << '"' << c.text << '"';
  }
}

// The cases fit dropping what is below a millisecond and then rounding up to seconds: 1500ms shows
// 2, while 1000400us counts as 1000ms and shows 1, and 500us counts as nothing and shows 0. Time
// already past shows 0; the result is unsigned, so a negative value must not reach it.
TEST(DownloadWindowRules, TheCountdownShowsAStartedSecondAsAWholeOne) {
  struct Case {
    std::chrono::steady_clock::duration left;
    std::uint64_t shown;
  };
  for (const Case& c : {Case{30s, 30}, Case{29500ms, 30}, Case{29s, 29}, Case{1500ms, 2}, Case{1000400us, 1},
                        Case{1001us, 1}, Case{400us, 0}, Case{500us, 0}, Case{0s, 0}, Case{-3s, 0}}) {
    EXPECT_EQ(app::countdown_seconds(c.left), c.shown) << std::chrono::duration_cast<std::chrono::microseconds>(c.left).count();
  }
  // The template keeps {n} in place, so the number is filled in separately from the choice of
  // sentence.
  EXPECT_EQ(app::countdown_template(store::PowerAction::sleep), "The computer will go to sleep in {n} seconds.");
  EXPECT_EQ(app::countdown_template(store::PowerAction::hibernate), "The computer will hibernate in {n} seconds.");
  EXPECT_EQ(app::countdown_template(store::PowerAction::shut_down), "The computer will shut down in {n} seconds.");
}

TEST(DownloadWindowRules, FindButtonSitsBesideCancelAndNeedsTextAndAPlace) {
  // The argument is the width the label needs and the result is left edge and width. The width is
  // rounded up and kept within 73 to 179. A wider button grows around the middle of 73..146 until
  // its right edge would pass 190, then only to the left: 171 wide starts at 190 - 171 = 19.
  EXPECT_EQ(dialogs::find_button_place(24.3f), std::make_pair(73.0f, 73.0f)) << "English: 73..146, beside Cancel";
  EXPECT_EQ(dialogs::find_button_place(100), std::make_pair(59.0f, 100.0f));
  EXPECT_EQ(dialogs::find_button_place(170.2f), std::make_pair(19.0f, 171.0f)) << "kept left of Cancel";
  EXPECT_EQ(dialogs::find_button_place(400), std::make_pair(11.0f, 179.0f)) << "at most 179 wide";

  // One request is carried through all the steps, so their order matters. File names are searched
  // by default, which is why text alone is enough to enable the button until file_name is switched
  // off.
  find::FindRequest q;
  EXPECT_FALSE(dialogs::find_enabled(q)) << "no text";
  q.text = "   ";
  EXPECT_FALSE(dialogs::find_enabled(q)) << "spaces only";
  q.text = " report ";
  EXPECT_TRUE(dialogs::find_enabled(q));
  q.file_name = false;
  EXPECT_FALSE(dialogs::find_enabled(q)) << "no place to look";
  q.addresses = true;
  EXPECT_TRUE(dialogs::find_enabled(q));
}

TEST(DownloadWindowRules, SavedPathsBelowHomeAndArchiveNames) {
  EXPECT_EQ(dialogs::display_path("/home/ann/Downloads/a.zip", "/home/ann"), "~/Downloads/a.zip");
  EXPECT_EQ(dialogs::display_path("/srv/files/a.zip", "/home/ann"), "/srv/files/a.zip");
  // The match must end at a folder boundary: "/home/annex" begins with "/home/ann" but lies
  // outside it.
  EXPECT_EQ(dialogs::display_path("/home/annex/a.zip", "/home/ann"), "/home/annex/a.zip") << "not a folder of home";
  // Every path begins with an empty string, so an empty home has to leave the path unshortened.
  EXPECT_EQ(dialogs::display_path("/home/ann/a.zip", ""), "/home/ann/a.zip");

  EXPECT_EQ(dialogs::archive_name("/home/ann/Downloads/photos.7z"), "photos.7z");
  EXPECT_EQ(dialogs::archive_name("/home/ann/Downloads/"), "") << "no last part";
  // A byte that is not valid UTF-8 comes back as the replacement character U+FFFD, the three bytes
  // EF BF BD, so the name can be shown as text.
  EXPECT_EQ(dialogs::archive_name(std::string("/tmp/bad\xff.zip")), "bad\xEF\xBF\xBD.zip");
}

TEST(DownloadWindowRules, WhereFromTellsThePlaceAndTheRoundTrip) {
  struct Case {
    const char* name;
    store::ServerInfo server;
    std::string_view place;
    // Empty when no time may be told: either none was measured or the server is reached through a
    // proxy in these cases.
    std::optional<std::string_view> round_trip;
  };
  // Members left out keep their defaults, so a case without rtt_ms has no measurement, unlike a
  // measured 0, which reads as 1 ms. The pairs 59/60 and 149/150 pin the edges of near, medium and
  // far. The country names come from the installed lookup data.
  const Case cases[] = {
      {"no address", {.rtt_ms = 0}, "unknown", "about 1 ms (near)"},
      {"loopback", {.ip = "127.0.0.1", .rtt_ms = 59}, "this computer", "about 59 ms (near)"},
      {"IPv6 loopback", {.ip = "::1"}, "this computer", std::nullopt},
      {"mapped loopback", {.ip = "::ffff:127.0.0.1"}, "this computer", std::nullopt},
      {"mapped private address", {.ip = "::ffff:10.0.0.1"}, "unknown", std::nullopt},
      {"private, medium", {.ip = "192.168.1.10", .rtt_ms = 60}, "the local network", "about 60 ms (medium)"},
      {"link-local v6", {.ip = "fe80::1", .rtt_ms = 149}, "the local network", "about 149 ms (medium)"},
      {"unique local v6", {.ip = "fd12::7"}, "the local network", std::nullopt},
      {"172.16/12 ends at 172.31", {.ip = "172.32.0.1", .rtt_ms = 150}, "United States", "about 150 ms (far)"},
      {"shared address space is looked up, not found", {.ip = "100.64.0.1"}, "unknown", std::nullopt},
      {"documentation range, not found", {.ip = "203.0.113.5"}, "unknown", std::nullopt},
      {"behind a proxy", {.ip = "192.168.1.10", .proxied = true}, "through a proxy", std::nullopt},
      {"a country", {.ip = "81.2.69.160", .rtt_ms = 40}, "United Kingdom", "about 40 ms (near)"},
      {"a country over IPv6", {.ip = "2001:200::1"}, "Japan", std::nullopt},
      {"a mapped public address", {.ip = "::ffff:193.0.6.139"}, "Netherlands", std::nullopt},
      {"behind a proxy in a country", {.ip = "2a00:1450:4001::1", .proxied = true}, "through a proxy in Germany",
       std::nullopt},
  };
  for (const Case& c : cases) {
    const dialogs::WhereFrom got = dialogs::where_from(c.server);
    EXPECT_EQ(got.place, c.place) << c.name;
    EXPECT_EQ(got.round_trip, c.round_trip ? std::optional<std::string>(*c.round_trip) : std::nullopt) << c.name;
  }
  // The notes keep a fixed order, and the credit closes them without a line break. The time note
  // explains how the time was measured and does not repeat the 30.
  EXPECT_EQ(dialogs::where_from_notes({.ip = "203.0.113.5", .rtt_ms = 30, .proxied = true, .cdn = "Fastly"}),
            "Address: 203.0.113.5\n"
            "Fastly serves this file: the place is its server's, often near you, not the site owner's.\n"
            "A proxy carries this download: the place and the time are the proxy's, not the server's.\n"
            "The time is a round trip, measured as this download's own connections opened.\n" +
                std::string(geoip::kDataCredit));
  EXPECT_EQ(dialogs::where_from_notes({}), geoip::kDataCredit) << "the credit is always there";
  EXPECT_EQ(dialogs::where_from({.ip = "::1"}).icon, "computer");
  // The icon follows the address even behind a proxy, although the place text for such an address
  // does not mention the local network.
  EXPECT_EQ(dialogs::where_from({.ip = "10.1.2.3", .proxied = true}).icon, "network-workgroup") << "the proxy's place";
  EXPECT_EQ(dialogs::where_from({.ip = "203.0.113.5"}).icon, "");
  EXPECT_EQ(dialogs::where_from({.ip = "81.2.69.160"}).country, "GB");
  EXPECT_EQ(dialogs::where_from({.ip = "127.0.0.1"}).country, std::nullopt);
}

// What the system's own lookup tools answer on the same files.
std::string geoiplookup(const std::string& ip) {
  const bool v6 = ip.find(':') != std::string::npos;
  // The address stands in single quotes in a shell command, so it must not contain one; the
  // callers pass fixed literals.
  const std::string command = fmt::format("{} '{}' 2>&1", v6 ? "geoiplookup6" : "geoiplookup", ip);
  std::FILE* pipe = ::popen(command.c_str(), "r");
  // "?" is neither a country code nor the empty answer for an unknown address, so a failed start
  // cannot match a lookup result.
  if (pipe == nullptr) return "?";
  std::string out;
  std::array<char, 256> buffer{};
  while (std::fgets(buffer.data(), int(buffer.size()), pipe) != nullptr) out += buffer.data();
  ::pclose(pipe);
  // "GeoIP Country Edition: GB, United Kingdom" or "... IP Address not found"
  const std::size_t colon = out.find(": ");
  if (colon == std::string::npos || out.find("not found") != std::string::npos) return "";
  // For "GeoIP Country Edition: GB, United Kingdom" the colon is at 21, so the two letters at 23
  // are taken.
  return out.substr(colon + 2, 2);
}

TEST(ServerCountry, LooksUpAsTheSystemsToolsDoAndNeverAsksAboutLocalAddresses) {
  // Range edges (1.0.0.255 Australia, 1.0.1.0 China, 1.0.3.255, 1.0.4.0 Australia again), the
  // first and last addresses, a mapped address, IPv6 in several registries.
  for (const char* ip : {"1.0.0.0", "1.0.0.255", "1.0.1.0", "1.0.3.255", "1.0.4.0", "2.16.0.0", "5.255.255.255",
                         "6.0.0.0", "100.63.255.255", "100.64.0.1", "172.32.0.1", "223.255.255.255", "81.2.69.160",
                         "41.0.0.1", "200.160.2.3", "8.8.8.8", "2001:db8::1", "2a00:1450:4001::1", "2400:cb00::1",
                         "2c0f:fb50::1", "2001:200::1", "::ffff:8.8.8.8"}) {
    // No country becomes an empty string, the same form the helper gives for "not found".
    EXPECT_EQ(geoip::lookup_country(ip).value_or(""), geoiplookup(ip)) << ip;
  }
  // A fixed answer is needed too, because the comparison above would also hold if both sides found
  // nothing.
  EXPECT_EQ(geoip::lookup_country("1.0.1.0"), "CN");
  for (const char* ip : {"0.0.0.0", "255.255.255.255", "10.1.2.3", "127.0.0.1", "169.254.3.4", "172.16.0.1",
                         "172.31.255.255", "192.168.1.10", "224.0.0.1", "239.255.255.250", "::", "::1", "fe80::1",
                         "fd00::5", "ff02::1", "::ffff:10.0.0.1", "::ffff:127.0.0.1", "not an address", ""}) {
    // Text that is no address, and empty text, belong to this group as well as local, multicast
    // and mapped local addresses.
    EXPECT_TRUE(geoip::never_looked_up(ip)) << ip;
    EXPECT_EQ(geoip::lookup_country(ip), std::nullopt) << ip;
  }
  // The first address after the private block that ends at 172.31.255.255.
  EXPECT_FALSE(geoip::never_looked_up("172.32.0.1"));
  EXPECT_EQ(geoip::flag_picture("GB"), "/usr/share/flags/countries/16x11/gb.png");
  EXPECT_EQ(geoip::flag_picture("jp"), "/usr/share/flags/countries/16x11/jp.png");
  // The code becomes part of a file path, so other lengths and characters give no picture. ZZ
  // shows that two letters alone are not enough.
  for (const char* code : {"", "G", "GBR", "../", "Q9", "ZZ"}) EXPECT_EQ(geoip::flag_picture(code), "") << code;
}

}  // namespace
