// File names from an answer: the Content-Disposition header (RFC 6266, with the lenient reading
// servers need) and the address's last path segment.

#include "engine/files/naming_disposition.h"

#include "core/utf8.h"
#include "engine/files/internal/unicode.h"
#include "core/ascii.h"
#include "engine/files/naming.h"

#include <algorithm>
#include <vector>

namespace naming {
namespace {

struct Param {
  std::string name;
  std::string value;
};

bool is_blank(std::string_view s) { return unicode::trim(s).empty(); }

std::vector<Param> parameters(std::string_view value) {
  std::size_t pos = 0;
  const std::size_t first_semi = value.find(';');
  if (first_semi == std::string_view::npos) {
    if (value.find('=') == std::string_view::npos) return {};
  } else if (value.substr(0, first_semi).find('=') == std::string_view::npos) {
    pos = first_semi + 1;  // skip the disposition type
  }

  std::vector<Param> out;
  const std::size_t n = value.size();
  while (pos < n) {
    // a. the name, up to '='; a ';' first drops what was read
    std::size_t name_start = pos;
    std::size_t eq = std::string_view::npos;
    for (;;) {
      const std::size_t stop = value.find_first_of("=;", pos);
      if (stop == std::string_view::npos) break;
      if (value[stop] == '=') {
        eq = stop;
        break;
      }
      pos = stop;
      while (pos < n && value[pos] == ';') ++pos;
      name_start = pos;
    }
    if (eq == std::string_view::npos) {
      const std::string_view name = unicode::trim(value.substr(name_start));
      if (!name.empty()) out.push_back({std::string(name), {}});
      break;
    }
    const std::string_view name = unicode::trim(value.substr(name_start, eq - name_start));
    // b. white space after '='
    pos = eq + 1;
    pos = n - unicode::trim_start(value.substr(pos)).size();
    // c./d. the value
    std::string text;
    if (pos < n && value[pos] == '"') {
      ++pos;
      while (pos < n) {
        const char c = value[pos];
        if (c == '\\') {
          if (pos + 1 < n) text += value[pos + 1];
          pos += 2;
        } else if (c == '"') {
          ++pos;
          break;
        } else {
          text += c;
          ++pos;
        }
      }
      const std::size_t semi = value.find(';', std::min(pos, n));
      pos = semi == std::string_view::npos ? n : semi + 1;
    } else {
      const std::size_t semi = value.find(';', pos);
      const std::size_t end = semi == std::string_view::npos ? n : semi;
      text = std::string(unicode::trim_end(value.substr(pos, end - pos)));
      pos = semi == std::string_view::npos ? n : semi + 1;
    }
    // e.
    if (!name.empty()) out.push_back({std::string(name), std::move(text)});
  }
  return out;
}

const Param* first_named(const std::vector<Param>& params, std::string_view name) {
  for (const auto& p : params) {
    if (ascii::iequals(p.name, name)) return &p;
  }
  return nullptr;
}

// filename*=charset'language'encoded
std::optional<std::string> extended_name(std::string_view value) {
  const std::size_t a1 = value.find('\'');
  if (a1 == std::string_view::npos) return std::nullopt;
  const std::size_t a2 = value.find('\'', a1 + 1);
  if (a2 == std::string_view::npos) return std::nullopt;
  const std::string charset = ascii::lower(unicode::trim(value.substr(0, a1)));
  const std::string bytes = url::percent_decode(unicode::trim(value.substr(a2 + 1)));
  std::string text;
  if (charset == "utf8" || charset == "utf-8") {
    if (!utf8::valid(bytes)) return std::nullopt;
    text = bytes;
  } else if (charset == "latin1" || charset == "us-ascii" || charset == "iso-8859-1" || charset == "iso_8859-1") {
    for (char c : bytes) unicode::append_utf8(text, static_cast<unsigned char>(c));
  } else {
    return std::nullopt;
  }
  if (is_blank(text)) return std::nullopt;
  return text;
}

// The last path segment of an address, percent-decoded; "" for an address without a path hierarchy.
std::string last_segment(const url::Url& address) {
  const std::string_view path = address.path();
  if (!path.starts_with('/')) return {};
  return unicode::lossy(url::percent_decode(path.substr(path.rfind('/') + 1)));
}

}  // namespace

std::optional<std::string> disposition_file_name(std::string_view value) {
  const std::vector<Param> params = parameters(value);
  if (const Param* ext = first_named(params, "filename*")) {
    if (auto name = extended_name(ext->value)) return name;
  }
  const Param* plain = first_named(params, "filename");
  if (!plain) return std::nullopt;
  std::string name = plain->value;
  if (name.find('%') != std::string::npos) {
    std::string decoded = url::percent_decode(name);
    const bool non_ascii = std::any_of(decoded.begin(), decoded.end(),
                                       [](char c) { return static_cast<unsigned char>(c) > 0x7F; });
    if (non_ascii && utf8::valid(decoded)) name = std::move(decoded);
  }
  if (is_blank(name)) return std::nullopt;
  return name;
}

std::string name_from_url(std::optional<std::string_view> content_disposition, const url::Url& address) {
  std::optional<std::string> name;
  if (content_disposition) name = disposition_file_name(*content_disposition);
  if (!name) name = last_segment(address);
  // A server's "../../x.exe" or a decoded "%2F" must not lead out of the folder.
  const std::size_t sep = name->find_last_of("/\\");
  const std::string_view last = sep == std::string::npos ? std::string_view(*name) : std::string_view(*name).substr(sep + 1);
  return sanitize_file_name(last);
}

std::string choose_file_name(std::optional<std::string_view> content_disposition, const url::Url& address,
                             std::optional<std::string_view> unlocked_file_name) {
  if (!content_disposition && unlocked_file_name && !is_blank(*unlocked_file_name)) {
    return sanitize_file_name(*unlocked_file_name);
  }
  return name_from_url(content_disposition, address);
}

}  // namespace naming
