/*
 * Checks a theme file before anything is written, then stores its original bytes under the first
 * free name made from its file stem or, for pywal colours in JSON, from their name field. Parsing
 * works on a repaired text copy, while the comparison with stored files and the writing use the
 * bytes as read. Loading the stored copy is the last test.
 */
#include "ui/theme/add_theme_file.h"

#include <fmt/format.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>

#include "core/ascii.h"
#include "core/utf8.h"
#include "ui/theme/scheme_import.h"
#include "ui/theme/theme_file.h"
#include "ui/theme/theme_file_bytes.h"

namespace themefile {
namespace {

namespace fs = std::filesystem;

constexpr std::array<std::string_view, 4> kExtensions{"toml", "json", "yaml", "yml"};

bool reserved(std::string_view name) {
  if (name == "pywal" || name == "native") return true;
  for (const auto& t : builtin_themes()) {
    if (t.id == name) return true;
  }
  return false;
}

// The link itself is looked at, so a symbolic link whose target is gone still counts as taken and
// is not written through.
bool entry_exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec)) && !ec;
}


std::string lossy(std::string_view bytes) {
  std::string out;
  for (std::int32_t i = 0, n = static_cast<std::int32_t>(bytes.size()); i < n;) {
    UChar32 c = 0;
    // U8_NEXT moves past ill-formed bytes and yields a negative value, so the loop goes on and
    // they become U+FFFD.
    U8_NEXT(bytes.data(), i, n, c);
    utf8::append(out, c < 0 ? 0xFFFD : static_cast<char32_t>(c));
  }
  return out;
}

}  // namespace

// "My Théme (v2)!" gives "my-théme-v2": letters outside ASCII stay, and a text with no letter,
// digit or '_' gives an empty slug.
std::string file_slug(std::string_view text) {
  std::string out;
  for (std::int32_t i = 0, n = static_cast<std::int32_t>(text.size()); i < n;) {
    UChar32 c = 0;
    U8_NEXT(text.data(), i, n, c);
    if (c >= 0 && (u_isalnum(c) || c == '_')) {
      // Full lower-casing: a character may lower to several.
      UChar in[2];
      // A character above U+FFFF takes two UTF-16 units, hence the room for two.
      std::int32_t len = 0;
      U16_APPEND_UNSAFE(in, len, c);
      UChar lowered[8];
      UErrorCode status = U_ZERO_ERROR;
      const std::int32_t m = u_strToLower(lowered, 8, in, len, "", &status);
      // If the full lower-casing fails, the one-to-one mapping keeps the character in the name.
      if (U_FAILURE(status)) {
        utf8::append(out, static_cast<char32_t>(u_tolower(c)));
        continue;
      }
      for (std::int32_t k = 0; k < m;) {
        UChar32 lc = 0;
        U16_NEXT(lowered, k, m, lc);
        utf8::append(out, static_cast<char32_t>(lc));
      }
    } else if (!out.empty() && out.back() != '-') {
      out += '-';
    }
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

std::expected<std::string, std::string> add_theme_file(const fs::path& path) {
  auto folder = themes_folder();
  if (!folder) return std::unexpected("Zaro has no data folder");
  const std::string ext_text = path.extension().string();
  const std::string ext = ext_text.empty() ? "" : ascii::lower(std::string_view(ext_text).substr(1));
  if (!utf8::valid(ext_text) || std::find(kExtensions.begin(), kExtensions.end(), ext) == kExtensions.end()) {
    return std::unexpected(fmt::format("{}: not a theme file (.toml, .json, .yaml, .yml)", path.string()));
  }
  const auto bytes = read_theme_file(path);
  if (!bytes) return std::unexpected(bytes.error());
  const std::string text = lossy(*bytes);
  auto source = parse_theme_source(path, text);
  if (!source) return std::unexpected(source.error());

  std::string base;
  bool pywal = false;
  if (ext == "json") {
    if (auto tree = json::parse(text); tree && schemes::is_pywal_colours(*tree)) {
      pywal = true;
      const std::string* name = text_of(source->tree.find("name"));
      base = file_slug(name ? *name : "");
    }
  }
  if (!pywal) {
    const std::string stem = path.stem().string();
    base = file_slug(utf8::valid(stem) ? stem : "");
  }
  if (base.empty()) base = "theme";

  std::error_code ec;
  fs::create_directories(*folder, ec);
  if (ec) return std::unexpected(fmt::format("{}: {}", folder->string(), ec.message()));
  // A file called pywal.toml skips the reserved "pywal" and tries "pywal-2", then "pywal-3".
  for (int n = 1;; ++n) {
    const std::string candidate = n == 1 ? base : fmt::format("{}-{}", base, n);
    if (reserved(candidate)) continue;
    const fs::path file = *folder / (candidate + "." + ext);
    // The same bytes already stored under this name and extension are reused, so adding a file
    // twice makes no second copy.
    if (auto existing = read_theme_file(file); existing && *existing == *bytes) return candidate;
    // Themes are loaded by stem alone, so a file with another extension, or a bare entry of that
    // name, blocks the candidate too.
    bool taken = entry_exists(*folder / candidate);
    for (std::string_view e : kExtensions) taken = taken || entry_exists(*folder / fmt::format("{}.{}", candidate, e));
    if (taken) continue;
    {
      std::ofstream out(file, std::ios::binary | std::ios::trunc);
      out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
      // Closing flushes the buffer, so the test after it also catches a write that fails late.
      out.close();
      if (!out) return std::unexpected(fmt::format("{}: {}", file.string(), std::strerror(errno)));
    }
    auto loaded = load_theme(*folder, candidate);
    if (!loaded) {
      fs::remove(file, ec);
      return std::unexpected(loaded.error());
    }
    return candidate;
  }
}

}  // namespace themefile
