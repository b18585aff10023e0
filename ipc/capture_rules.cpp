/*
 * Decides from text alone whether a file type or a host is covered by a list. type_matches and
 * host_matches_site are the basic tests; clipboard_type_matches and add_site build on them.
 * upgrade_type_list instead compares whole lists as sets, so a stored list that differs from an
 * earlier default by even one entry is not replaced. The only thing kept between calls is the
 * locale that is_host_text makes once.
 */
#include "ipc/capture_rules.h"

#include "core/ascii.h"
#include "ipc/internal/text.h"
#include "core/utf8.h"

#include <algorithm>
#include <clocale>
#include <locale.h>
#include <vector>
#include <wctype.h>

namespace capture {

using ipc::internal::split_white_space;
using ipc::internal::trim_white_space;

// clipboard_type_matches picks index 2 by number, so a list inserted before the third would change
// which copied links it refuses.
const std::array<std::string_view, 3> EARLIER_DEFAULT_TYPES = {
    "3GP 7Z AAC ACE AIF APK ARJ ASF AVI BIN BZ2 EXE GZ GZIP IMG ISO LZH M4A M4V MKV MOV MP3 MP4 MPA MPE MPEG "
    "MPG MSI MSU OGG OGV PDF PLJ PPS PPT QT R0* R1* RA RAR RM RMVB SEA SIT SITX TAR TIF TIFF WAV WMA WMV Z ZIP",
    "3GP 7Z AAC ACE AIF APK ARJ ASF AVI BIN BZ2 EXE GZ GZIP IMG ISO LZH M4A M4V MKV MOV MP3 MP4 MPA MPE MPEG "
    "MPG MSI MSU OGG OGV PDF PLJ PPS PPT QT R0* R1* RA RAR RM RMVB SEA SIT SITX TAR TIF TIFF TORRENT WAV WMA "
    "WMV Z ZIP",
    "3GP 7Z AAC ACE AIF APK APPIMAGE APPX APPXBUNDLE ARJ ASF AVI BIN BZ2 CAB DEB DMG EXE FLAC GZ GZIP IMG ISO "
    "JAR LZH M4A M4V MKV MOV MP3 MP4 MPA MPE MPEG MPG MSI MSIX MSU OGG OGV OPUS PDF PKG PLJ PPS PPT QT R0* R1* "
    "RA RAR RM RMVB RPM SEA SIT SITX TAR TGZ TIF TIFF TORRENT TXZ WAV WEBM WMA WMV XZ Z ZIP ZST",
};

namespace {

std::vector<std::string> word_set(std::string_view list) {
  std::vector<std::string> out;
  for (auto entry : split_white_space(list)) out.push_back(ascii::upper(entry));
  // unique drops only neighbouring equals, hence the sort first: "zip 7z ZIP" becomes 7Z, ZIP.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Letters and digits of any script (glibc's Unicode classes in C.UTF-8) and - . : [ ] _.
bool is_host_text(std::string_view host) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  for (std::size_t i = 0; i < host.size();) {
    const auto c = static_cast<unsigned char>(host[i]);
    if (c < 0x80) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == ':' || c == '[' || c == ']' || c == '_';
      if (!ok) return false;
      ++i;
      continue;
    }
    const std::size_t n = utf8::sequence_length(host, i);
    // Without the locale, hosts with non-ASCII letters are refused while ASCII ones can still
    // pass.
    if (n == 0 || utf8 == locale_t{}) return false;
    std::uint32_t cp = c & (0xFF >> (n + 1));
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(host[i + k]) & 0x3F);
    if (!iswalnum_l(static_cast<wint_t>(cp), utf8)) return false;
    i += n;
  }
  return true;
}

}  // namespace

bool type_matches(std::string_view list, std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string type = ascii::upper(file_name.substr(dot + 1));
  for (auto raw : split_white_space(list)) {
    const std::string entry = ascii::upper(raw);
    if (entry.ends_with('*')) {
      // R0* matches part.r05 by the prefix R0; a lone * leaves an empty prefix and so matches any
      // name with a dot.
      if (std::string_view(type).starts_with(std::string_view(entry).substr(0, entry.size() - 1))) return true;
    } else if (type == entry) {
      return true;
    }
  }
  return false;
}

bool host_matches_site(std::string_view host, std::string_view entry) {
  std::string site = ascii::lower(trim_white_space(entry));
  // The scheme goes first, as its own slashes would otherwise cut the site short at the next step.
  if (const std::size_t scheme = site.find("://"); scheme != std::string::npos) site.erase(0, scheme + 3);
  if (const std::size_t slash = site.find('/'); slash != std::string::npos) site.erase(slash);
  if (site.size() > 1 && site.starts_with("*.")) {
    const std::string_view domain = std::string_view(site).substr(2);
    // The dot check keeps to whole labels: *.example.com takes example.com and cdn.example.com but
    // not myexample.com. host is compared as given, so the caller must have lowered it.
    return host == domain || (host.size() > domain.size() && host.ends_with(domain) &&
                              host[host.size() - domain.size() - 1] == '.');
  }
  return !site.empty() && site == host;
}

bool clipboard_type_matches(std::string_view list, std::string_view file_name) {
  std::string joined;
  for (auto entry : split_white_space(list)) {
    if (entry == "*") continue;
    if (!joined.empty()) joined += ' ';
    joined += entry;
  }
  // This comes before the list is asked: a.docx is refused even if the list names DOCX, while
  // a.zip is in both defaults and is left to the list.
  if (type_matches(DEFAULT_TYPES, file_name) && !type_matches(EARLIER_DEFAULT_TYPES[2], file_name)) return false;
  return type_matches(joined, file_name);
}

std::optional<std::string> upgrade_type_list(std::string_view stored) {
  const auto words = word_set(stored);
  for (auto earlier : EARLIER_DEFAULT_TYPES) {
    if (word_set(earlier) == words) return std::string(DEFAULT_TYPES);
  }
  return std::nullopt;
}

std::string add_site(std::string_view list, std::string_view host) {
  const std::string clean = ascii::lower(trim_white_space(host));
  // is_host_text accepts empty text, so emptiness is tested apart. Refusing spaces and * keeps the
  // addition to one plain entry.
  if (clean.empty() || !is_host_text(clean)) return std::string(list);
  for (auto entry : split_white_space(list)) {
    if (host_matches_site(clean, entry)) return std::string(list);
  }
  const std::string_view kept = trim_white_space(list);
  if (kept.empty()) return clean;
  return std::string(kept) + " " + clean;
}

}  // namespace capture
