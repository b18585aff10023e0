#include <fmt/format.h>

#include <algorithm>

#include "ui/theme/palette_derivation.h"
#include "ui/theme/theme_file.h"

namespace themefile {
namespace {

using theme::Colour;
using theme::PaletteSeeds;

std::optional<Colour> colour_of(const Value& v) {
  const std::string* text = v.as_string();
  return text ? palette::parse_colour(*text) : std::nullopt;
}

Colour* seed_by_key(PaletteSeeds& seeds, std::string_view key, bool& selection) {
  selection = false;
  if (key == "background") return &seeds.background;
  if (key == "surface") return &seeds.surface;
  if (key == "header") return &seeds.header;
  if (key == "text") return &seeds.text;
  if (key == "accent") return &seeds.accent;
  if (key == "error") return &seeds.error;
  if (key == "warning") return &seeds.warning;
  if (key == "success") return &seeds.success;
  if (key == "selection") selection = true;
  return nullptr;
}

}  // namespace

void read_seeds(const Value& seeds, theme::Theme& t, std::vector<std::string>& problems) {
  if (!is_table(seeds)) {
    problems.push_back("seeds: not a table");
    return;
  }
  std::vector<std::string> found;
  for (bool dark : {false, true}) {
    theme::ThemePalette& palette = dark ? t.dark : t.light;
    PaletteSeeds s = theme::seeds_of(palette);
    bool got = false;
    const auto read = [&](const json::Member& m) {
      auto colour = colour_of(m.value);
      bool selection = false;
      Colour* slot = seed_by_key(s, m.key, selection);
      if (!colour) {
        found.push_back(fmt::format("seeds.{}: {} is not a colour", m.key, compact_json(m.value)));
      } else if (!slot && !selection) {
        found.push_back(fmt::format("seeds.{}: not a seed", m.key));
      } else {
        if (selection) {
          s.selection = *colour;
        } else {
          *slot = *colour;
        }
        got = true;
      }
    };
    for (const json::Member* m : sorted_members(seeds)) {
      if (m->key != "light" && m->key != "dark") read(*m);
    }
    if (const Value* own = seeds.find(dark ? "dark" : "light"); own && is_table(*own)) {
      for (const json::Member* m : sorted_members(*own)) read(*m);
    }
    if (got) palette = theme::derive_palette(s);
  }
  for (auto& p : found) {
    if (std::find(problems.begin(), problems.end(), p) == problems.end()) problems.push_back(std::move(p));
  }
}

void read_sizes(const Value& sizes, theme::Theme& t, std::vector<std::string>& problems) {
  if (!is_table(sizes)) {
    problems.push_back("sizes: not a table");
    return;
  }
  for (const json::Member* m : sorted_members(sizes)) {
    const auto number = m->value.kind() == Value::Kind::Number ? m->value.as_double() : std::nullopt;
    if (!number || *number < 0 || *number > theme::kMaxSize) {
      problems.push_back(fmt::format("sizes.{}: {} is not a size", m->key, compact_json(m->value)));
    } else if (auto size = theme::size_by_key(m->key)) {
      const theme::UsableSizes usable = theme::usable_size_range(*size);
      const float kept = std::clamp(static_cast<float>(*number), usable.least, usable.most);
      if (kept != static_cast<float>(*number)) {
        problems.push_back(fmt::format("sizes.{}: {} kept to {} (from {} to {} keeps the window usable)", m->key,
                                       compact_json(m->value), kept, usable.least, usable.most));
      }
      t.sizes[*size] = kept;
    } else {
      problems.push_back(fmt::format("sizes.{}: not a size", m->key));
    }
  }
}

void read_palette_table(std::string_view section, const Value& table, theme::ThemePalette& p,
                        std::vector<std::string>& problems) {
  if (!is_table(table)) {
    problems.push_back(fmt::format("{}: not a table", section));
    return;
  }
  for (const json::Member* m : sorted_members(table)) {
    if (bool* flag = theme::flag_by_key(p.flags, m->key)) {
      if (auto b = m->value.kind() == Value::Kind::Bool ? m->value.as_bool() : std::nullopt) {
        *flag = *b;
      } else {
        problems.push_back(fmt::format("{}.{}: true or false", section, m->key));
      }
    } else if (theme::Ramp* ramp = theme::ramp_by_key(p, m->key)) {
      theme::Ramp read{};
      bool ok = false;
      if (auto one = colour_of(m->value)) {
        read.fill(*one);
        ok = true;
      } else if (m->value.kind() == Value::Kind::Array && m->value.items().size() == read.size()) {
        ok = true;
        for (std::size_t i = 0; i < read.size() && ok; ++i) {
          auto c = colour_of(m->value.items()[i]);
          ok = c.has_value();
          if (ok) read[i] = *c;
        }
      }
      if (ok) {
        *ramp = read;
      } else {
        problems.push_back(fmt::format("{}.{}: one colour or a list of 13 colours", section, m->key));
      }
    } else if (auto colour = colour_of(m->value); !colour) {
      problems.push_back(fmt::format("{}.{}: {} is not a colour (#rrggbb or #rrggbbaa)", section, m->key,
                                     compact_json(m->value)));
    } else if (auto role = theme::role_by_key(m->key)) {
      p[*role] = *colour;
    } else {
      problems.push_back(fmt::format("{}.{}: not a colour role", section, m->key));
    }
  }
}

bool parse_control_look(theme::ControlLooks& looks, std::string_view key, std::string_view word) {
  auto code = theme::parse_control_look(key, word);
  std::uint8_t* field = theme::look_by_key(looks, key);
  if (!code || !field) return false;
  *field = *code;
  return true;
}

}  // namespace themefile
