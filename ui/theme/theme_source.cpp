#include <fmt/format.h>

#include "core/ascii.h"
#include "core/utf8.h"
#include "ui/theme/internal/toml_tree.h"
#include "ui/theme/scheme_import.h"
#include "ui/theme/theme_file.h"

namespace themefile {

std::expected<Source, std::string> parse_theme_source(const std::filesystem::path& path, std::string_view text) {
  std::string extension = path.extension().string();
  if (!extension.empty()) extension = ascii::lower(std::string_view(extension).substr(1));
  const auto fail = [&](const std::string& error) { return std::unexpected(fmt::format("{}: {}", path.string(), error)); };
  if (extension == "yaml" || extension == "yml") {
    std::string stem = path.stem().string();
    if (!utf8::valid(stem)) stem.clear();
    auto converted = schemes::from_base16(text, stem);
    if (!converted) return fail(converted.error());
    return Source{std::move(converted->tree), std::move(converted->notes)};
  }
  if (extension == "json") {
    auto tree = json::parse(text);
    if (!tree) return fail(tree.error().text());
    if (schemes::is_pywal_colours(*tree)) {
      auto converted = schemes::from_pywal(*tree);
      if (!converted) return fail(converted.error());
      return Source{std::move(converted->tree), std::move(converted->notes)};
    }
    return Source{std::move(*tree), {}};
  }
  auto tree = internal::parse_toml(text);
  if (!tree) return fail(tree.error());
  return Source{std::move(*tree), {}};
}

}  // namespace themefile
