/*
 * Finds the two-letter country code of an IP address in local GeoIP files, and the flag picture
 * that belongs to a code. An address is parsed into one form, checked against the ranges that
 * belong to no country, and only then looked up in the file of its family. Bad text, a missing
 * file and an unknown country all end in an empty result, not an error.
 */
#include "windows/dialogs/server_country.h"

#include <GeoIP.h>
#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace geoip {
namespace {

constexpr const char* kCountryFile = "/usr/share/GeoIP/GeoIP.dat";
constexpr const char* kCountryFileV6 = "/usr/share/GeoIP/GeoIPv6.dat";
constexpr std::string_view kFlagFolder = "/usr/share/flags/countries/16x11/";

// The two files, mapped once for the life of the process; a file that cannot be opened stays null
// and finds nothing. Lookups go through the library's *_gl calls, which keep their state in the
// caller's record, so any thread may look up at once.
struct Files {
  GeoIP* v4 = nullptr;
  GeoIP* v6 = nullptr;
};

const Files& files() {
  // Opened by the first lookup that gets this far; a local static is initialised once even when
  // several threads arrive together.
  static const Files opened = [] {
    Files f;
    f.v4 = GeoIP_open(kCountryFile, GEOIP_MMAP_CACHE | GEOIP_SILENCE);
    f.v6 = GeoIP_open(kCountryFileV6, GEOIP_MMAP_CACHE | GEOIP_SILENCE);
    return f;
  }();
  return opened;
}

bool in_v4(std::uint32_t v, std::uint32_t net, int bits) {
  // Shifting a 32-bit value by 32 is undefined, so a length of 0 gets its mask separately. 12 bits
  // give 0xFFF00000, which puts 0xAC140101 inside the net 0xAC100000.
  const std::uint32_t mask = bits == 0 ? 0 : ~std::uint32_t{0} << (32 - bits);
  return (v & mask) == (net & mask);
}

bool never_v4(std::uint32_t v) {
  // Besides all zeros and all ones, these are the private, loopback, link-local and multicast
  // ranges.
  return v == 0 || v == 0xFFFFFFFF || in_v4(v, 0x0A000000, 8) || in_v4(v, 0x7F000000, 8) ||
         in_v4(v, 0xA9FE0000, 16) || in_v4(v, 0xAC100000, 12) || in_v4(v, 0xC0A80000, 16) || in_v4(v, 0xE0000000, 4);
}

// `v4` tells which number counts: v4_number, in host byte order, when it is true, otherwise v6.
struct Parsed {
  bool v4 = false;
  std::uint32_t v4_number = 0;
  in6_addr v6{};
};

std::optional<Parsed> parse(std::string_view ip) {
  const std::string text(ip);
  Parsed out;
  std::array<std::uint8_t, 4> a{};
  if (inet_pton(AF_INET, text.c_str(), a.data()) == 1) {
    out.v4 = true;
    out.v4_number = (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) | a[3];
    return out;
  }
  if (inet_pton(AF_INET6, text.c_str(), &out.v6) != 1) return std::nullopt;
  const std::uint8_t* b = out.v6.s6_addr;
  constexpr std::array<std::uint8_t, 12> kMapped{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
  if (std::memcmp(b, kMapped.data(), kMapped.size()) == 0) {
    out.v4 = true;
    out.v4_number = (std::uint32_t{b[12]} << 24) | (std::uint32_t{b[13]} << 16) | (std::uint32_t{b[14]} << 8) | b[15];
  }
  return out;
}

bool never_v6(const in6_addr& a) {
  const std::uint8_t* b = a.s6_addr;
  bool zero_head = true;
  for (int i = 0; i < 15; ++i) zero_head = zero_head && b[i] == 0;
  if (zero_head && (b[15] == 0 || b[15] == 1)) return true;     // :: and ::1
  if (b[0] == 0xFE && (b[1] & 0xC0) == 0x80) return true;       // fe80::/10
  if ((b[0] & 0xFE) == 0xFC) return true;                       // fc00::/7
  return b[0] == 0xFF;                                          // ff00::/8
}

bool never(const Parsed& p) { return p.v4 ? never_v4(p.v4_number) : never_v6(p.v6); }

}  // namespace

// Text that is not an address counts as never looked up too.
bool never_looked_up(std::string_view ip) {
  const std::optional<Parsed> parsed = parse(ip);
  return !parsed || never(*parsed);
}

std::optional<std::string> lookup_country(std::string_view ip) {
  const std::optional<Parsed> parsed = parse(ip);
  if (!parsed || never(*parsed)) return std::nullopt;
  const Files& f = files();
  GeoIPLookup gl{};
  int id = 0;
  if (parsed->v4) {
    if (f.v4 == nullptr) return std::nullopt;
    id = GeoIP_id_by_ipnum_gl(f.v4, parsed->v4_number, &gl);
  } else {
    if (f.v6 == nullptr) return std::nullopt;
    id = GeoIP_id_by_ipnum_v6_gl(f.v6, parsed->v6, &gl);
  }
  // The library gives id 0 and the code "--" for an unknown country.
  const char* code = id > 0 ? GeoIP_code_by_id(id) : nullptr;
  if (code == nullptr || std::strlen(code) != 2 || std::strcmp(code, "--") == 0) return std::nullopt;
  return std::string(code);
}

std::filesystem::path flag_picture(std::string_view code) {
  if (code.size() != 2) return {};
  std::string name;
  for (const char c : code) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return {};
    // Setting bit 0x20 lowers an ASCII letter: 'D' (0x44) becomes 'd' (0x64). The letter test
    // before it makes this valid and keeps dots and slashes out of the path.
    name += char(c | 0x20);
  }
  std::filesystem::path path = std::string(kFlagFolder) + name + ".png";
  std::error_code ec;
  // The error_code overload turns a failed check into an empty path instead of an exception.
  if (!std::filesystem::is_regular_file(path, ec)) return {};
  return path;
}

}  // namespace geoip
