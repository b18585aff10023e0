/*
 * Turns a colour scheme from another tool, either Base16 text or a parsed pywal tree, into a theme
 * tree. Both converters reduce their input to the same set of seeds, pass it to fix_contrast,
 * which may change text, muted text and accent in place, and then to build_theme. That order
 * matters, since the tree is built from the corrected colours. Bad input comes back as an error
 * text rather than an exception, and the notes in the result tell which colours were moved.
 */
#include "ui/theme/scheme_import.h"

#include <fmt/format.h>

#include <array>

#include "core/ascii.h"

namespace schemes {
namespace {

using themefile::Value;

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Valid just for characters is_hex accepts. Setting bit 0x20 folds capitals to lower case, so 'A'
// and 'a' both give 10.
int hex_digit(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

std::string_view strip_quotes(std::string_view s) {
  while (!s.empty() && (s.front() == '"' || s.front() == '\'')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == '"' || s.back() == '\'')) s.remove_suffix(1);
  return s;
}

std::string line_error(std::size_t line, std::string_view what) { return fmt::format("line {}: {}", line, what); }

// The value part of a "key: value" line; an error text for a broken quote.
std::expected<std::string, std::string> line_value(std::string_view rest, std::size_t line) {
  rest = ascii::trim(rest);
  if (rest.empty()) return std::string();
  // The next quote of the same kind closes the value; there are no escapes. After it just a
  // comment may follow, so "181818" # dark is accepted and "18" x is an error.
  if (rest.front() == '"' || rest.front() == '\'') {
    const char quote = rest.front();
    const auto close = rest.find(quote, 1);
    if (close == std::string_view::npos) return std::unexpected(line_error(line, "a quote isn't closed"));
    const std::string_view after = ascii::trim(rest.substr(close + 1));
    if (!after.empty() && after.front() != '#') return std::unexpected(line_error(line, "text after a quoted value"));
    return std::string(rest.substr(1, close - 1));
  }
  // A leading # starts a colour here, not a comment: #1aebff # note yields #1aebff.
  if (rest.front() == '#') {
    std::size_t end = 0;
    while (end < rest.size() && !ascii::is_space(rest[end])) ++end;
    return std::string(rest.substr(0, end));
  }
  // A comment needs a space before its #, so ab#cd stays whole. With no comment, npos makes substr
  // take the full rest.
  const auto comment = rest.find(" #");
  return std::string(ascii::trim(rest.substr(0, comment)));
}

std::string shortest(float v) { return fmt::format("{}", v); }

// Collects the two kinds of failure separately: absent entries pile up so they can be reported
// together, while the first malformed one is kept as the error. The vector is held by reference
// and has to outlive this object.
struct PywalRead {
  std::vector<std::string>& missing;
  std::optional<std::string> error;
};

// An empty result means either absent or malformed, so callers have to check read.error after each
// call before going on.
std::optional<Colour> pywal_colour(const Value& tree, PywalRead& read, std::string_view section, std::string_view key) {
  const Value* s = tree.find(section);
  const Value* entry = s && themefile::is_table(*s) ? s->find(key) : nullptr;
  if (!entry) {
    read.missing.push_back(fmt::format("{}.{}", section, key));
    return std::nullopt;
  }
  const std::string* text = entry->as_string();
  auto colour = text ? parse_hex_colour(*text) : std::nullopt;
  if (!colour && !read.error) {
    read.error = fmt::format("{}.{}: {} is not a colour", section, key, themefile::compact_json(*entry));
  }
  return colour;
}

}  // namespace

// Takes six or three digits after trimming and dropping leading # signs; other lengths, empty text
// and eight digits with a fourth pair give nullopt. Multiplying by 17 doubles a digit: f80 becomes
// 255, 136, 0.
std::optional<Colour> parse_hex_colour(std::string_view text) {
  text = ascii::trim(text);
  while (!text.empty() && text.front() == '#') text.remove_prefix(1);
  for (char c : text) {
    if (!is_hex(c)) return std::nullopt;
  }
  if (text.size() == 6) {
    const auto pair = [&](std::size_t i) { return static_cast<std::uint8_t>(hex_digit(text[i]) * 16 + hex_digit(text[i + 1])); };
    return Colour::rgb(pair(0), pair(2), pair(4));
  }
  if (text.size() == 3) {
    const auto one = [&](std::size_t i) { return static_cast<std::uint8_t>(hex_digit(text[i]) * 17); };
    return Colour::rgb(one(0), one(1), one(2));
  }
  return std::nullopt;
}

std::expected<Converted, std::string> from_base16(std::string_view text, std::string_view default_name) {
  std::array<std::optional<Colour>, 16> slots;
  std::optional<std::string> name;
  bool name_from_name_key = false;
  bool seen = false;
  bool palette_open = false;
  while (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto lf = text.find('\n');
    lines.push_back(text.substr(0, lf));
    text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
  }
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const std::size_t number = index + 1;
    std::string_view line = lines[index];
    if (line.ends_with('\r')) line.remove_suffix(1);
    const std::string_view t = ascii::trim(line);
    if (t.empty() || t.front() == '#' || t == "---" || t == "...") continue;
    const bool indented = ascii::is_space(line.front());
    // Skipped before the colon check, so nested blocks and continued text outside the palette
    // can't raise an error.
    if (indented && !palette_open) continue;
    const auto colon = t.find(':');
    if (colon == std::string_view::npos) return std::unexpected(line_error(number, "not a key: value line"));
    const std::string key = ascii::lower(strip_quotes(ascii::trim(t.substr(0, colon))));
    auto value = line_value(t.substr(colon + 1), number);
    if (!value) return std::unexpected(value.error());
    // Opens on a top-level "palette:" with no value and closes at the next top-level key. Blank
    // and comment lines were skipped earlier and don't close it.
    if (!indented) palette_open = key == "palette" && value->empty();
    if (key.size() == 6 && key.starts_with("base") && is_hex(key[4]) && is_hex(key[5])) {
      seen = true;
      const int slot = hex_digit(key[4]) * 16 + hex_digit(key[5]);
      // Slots from 16 up, such as base17 (slot 23), count as seen but their values are neither
      // parsed nor stored.
      if (slot < 16) {
        auto colour = parse_hex_colour(*value);
        if (!colour) return std::unexpected(line_error(number, fmt::format("{}: {} is not a colour", key, *value)));
        slots[static_cast<std::size_t>(slot)] = colour;
      }
    } else if (!indented && !value->empty()) {
      // A name key wins over scheme in either order; among repeats, the last name and the first
      // scheme count.
      if (key == "name") {
        name = *value;
        name_from_name_key = true;
      } else if (key == "scheme" && !name_from_name_key && !name) {
        name = *value;
      }
    }
  }
  if (!seen) return std::unexpected("not a Base16 scheme: no base00 to base0F");
  std::string lacking;
  // Just the slots the seeds below read are required, which is what makes dereferencing them there
  // valid. The others may be absent.
  for (int slot : {0x00, 0x01, 0x04, 0x05, 0x08, 0x0A, 0x0B, 0x0D}) {
    if (!slots[static_cast<std::size_t>(slot)]) lacking += fmt::format("{}base{:02X}", lacking.empty() ? "" : ", ", slot);
  }
  if (!lacking.empty()) return std::unexpected("the scheme lacks " + lacking);
  // Positional, so the order has to match the members of SchemeSeeds. base01 serves as both
  // background and header.
  SchemeSeeds seeds{*slots[0x01], *slots[0x00], *slots[0x01], *slots[0x05], *slots[0x04],
                    *slots[0x0D], *slots[0x08], *slots[0x0A], *slots[0x0B]};
  Converted out;
  out.notes = fix_contrast(seeds);
  out.tree = build_theme(seeds, name.value_or(std::string(default_name)));
  return out;
}

bool is_pywal_colours(const Value& tree) {
  if (!themefile::is_table(tree)) return false;
  const Value* special = tree.find("special");
  if (special && themefile::is_table(*special)) return true;
  const Value* colors = tree.find("colors");
  return colors && themefile::is_table(*colors) && colors->find("color0");
}

std::expected<Converted, std::string> from_pywal(const Value& tree) {
  std::vector<std::string> missing;
  PywalRead read{missing, std::nullopt};
  const auto background = pywal_colour(tree, read, "special", "background");
  if (read.error) return std::unexpected(*read.error);
  const auto foreground = pywal_colour(tree, read, "special", "foreground");
  if (read.error) return std::unexpected(*read.error);
  std::array<std::optional<Colour>, 16> colours;
  const Value* colors = tree.find("colors");
  for (int n = 0; n < 16; ++n) {
    const std::string key = fmt::format("color{}", n);
    // Tests for the key first, so an absent optional colour such as color8 isn't reported as
    // missing. A malformed one still fails the import, even if no seed uses it.
    if (colors && themefile::is_table(*colors) && colors->find(key)) {
      colours[static_cast<std::size_t>(n)] = pywal_colour(tree, read, "colors", key);
      if (read.error) return std::unexpected(*read.error);
    }
  }
  for (int n : {1, 2, 3, 4}) {
    if (!colours[static_cast<std::size_t>(n)]) missing.push_back(fmt::format("colors.color{}", n));
  }
  if (!missing.empty()) {
    std::string list;
    for (const auto& m : missing) list += (list.empty() ? "" : ", ") + m;
    return std::unexpected("pywal's colours lack " + list);
  }
  SchemeSeeds seeds;
  // The scheme has one background, which goes to the surface; the window background is mixed from
  // it and the foreground so the two differ.
  seeds.background = palette::mix(*background, *foreground, 0.06f);
  seeds.surface = *background;
  seeds.header = seeds.background;
  seeds.text = *foreground;
  seeds.text_muted = colours[8] ? *colours[8] : palette::mix(*foreground, *background, 0.35f);
  seeds.accent = *colours[4];
  seeds.error = *colours[1];
  seeds.warning = *colours[3];
  seeds.success = *colours[2];
  Converted out;
  out.notes = fix_contrast(seeds);
  std::string name = "pywal";
  if (const std::string* wallpaper = themefile::text_of(tree.find("wallpaper"))) {
    // Cuts at either kind of slash: pics/sea.jpg gives "pywal: sea.jpg". A path ending in a slash
    // leaves the plain name.
    const auto slash = wallpaper->find_last_of("/\\");
    const std::string file = slash == std::string::npos ? *wallpaper : wallpaper->substr(slash + 1);
    if (!file.empty() && file != "None") name = "pywal: " + file;
  }
  out.tree = build_theme(seeds, name);
  return out;
}

// Checks each colour against background, surface and header together. Error, warning and success
// aren't touched.
std::vector<std::string> fix_contrast(SchemeSeeds& s) {
  struct Entry {
    Colour* colour;
    std::string_view name;
    float target;
  };
  std::vector<std::string> notes;
  for (const Entry& e : {Entry{&s.text, "text", 4.5f}, Entry{&s.text_muted, "text.muted", 4.5f},
                         Entry{&s.accent, "accent", 3.0f}}) {
    const auto reads = [&](Colour c) {
      return palette::contrast_ratio(c, s.background) >= e.target && palette::contrast_ratio(c, s.surface) >= e.target &&
             palette::contrast_ratio(c, s.header) >= e.target;
    };
    const Colour before = *e.colour;
    if (reads(before)) continue;
    Colour c = before;
    // Correcting for one ground can spoil the ratio on another, so the three steps repeat until
    // all hold, at most four times.
    for (int pass = 0; pass < 4; ++pass) {
      c = palette::ensure_contrast(c, s.background, e.target);
      c = palette::ensure_contrast(c, s.surface, e.target);
      c = palette::ensure_contrast(c, s.header, e.target);
      if (reads(c)) break;
    }
    *e.colour = c;
    if (c != before) {
      notes.push_back(fmt::format("contrast: {} {} made {} to read at {}:1", e.name, palette::colour_text(before),
                                  palette::colour_text(c), shortest(e.target)));
    }
  }
  return notes;
}

// Selection has no seed of its own and takes the accent. Muted text goes under colors, set
// directly instead of being derived.
Value build_theme(const SchemeSeeds& s, const std::string& name) {
  using themefile::table_value;
  using themefile::text_value;
  const auto text = [](Colour c) { return text_value(palette::colour_text(c)); };
  return table_value({
      {"name", text_value(name)},
      {"inherits", text_value("classic")},
      {"seeds", table_value({{"background", text(s.background)},
                             {"surface", text(s.surface)},
                             {"header", text(s.header)},
                             {"text", text(s.text)},
                             {"accent", text(s.accent)},
                             {"selection", text(s.accent)},
                             {"error", text(s.error)},
                             {"warning", text(s.warning)},
                             {"success", text(s.success)}})},
      {"colors", table_value({{"text.muted", text(s.text_muted)}})},
  });
}

}  // namespace schemes
