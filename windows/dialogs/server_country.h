#pragma once
// The country of a server's address, from the country data Debian ships (MaxMind's GeoLite
// country files in /usr/share/GeoIP, read with libGeoIP), and the flag picture of a country
// (/usr/share/flags/countries/16x11). Addresses of this computer, of a private network and of
// no one place (multicast, broadcast) are never looked up. Any thread.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace geoip {

// The credit the country data asks to be shown wherever it is used; not translated.
inline constexpr std::string_view kDataCredit =
    "This product includes GeoLite data created by MaxMind, available from http://maxmind.com/";

// The two-letter code (upper case) of the country `ip` (dotted IPv4 or IPv6 text) is in, or
// nullopt: not an address, one never looked up, not in the data, or the data files are missing.
// The files are mapped on the first call.
[[nodiscard]] std::optional<std::string> lookup_country(std::string_view ip);

// Whether the address is one the data is never asked about (loopback, private, link-local,
// unique local, multicast, broadcast, unspecified; IPv4-mapped IPv6 addresses as their IPv4 one).
[[nodiscard]] bool never_looked_up(std::string_view ip);

// The 16 x 11 flag picture of a two-letter code, or an empty path when there is none.
[[nodiscard]] std::filesystem::path flag_picture(std::string_view code);

}  // namespace geoip
