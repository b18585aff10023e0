/*
 * Splits the command line into the folder given by --data and the remaining arguments, kept in
 * order. A missing or blank value ends the parse with an error, even after an earlier good one.
 */
#include "startup/data_option.h"

#include <string_view>

namespace startup {

namespace {

bool blank(std::string_view text) { return text.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos; }

}  // namespace

std::expected<DataOption, std::string> take_data_option(const std::vector<std::string>& args) {
  constexpr std::string_view kFlag = "--data";
  constexpr std::string_view kWithEquals = "--data=";
  DataOption out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The program's own path is never the option.
    if (i == 0) {
      out.rest.push_back(args[i]);
      continue;
    }
    std::optional<std::string> value;
    if (args[i] == kFlag) {
      // The increment also skips the value, keeping it out of `rest`. Whatever follows is taken,
      // even another option.
      if (i + 1 < args.size()) value = args[++i];
      if (!value || blank(*value)) return std::unexpected(std::string("--data needs a folder"));
    } else if (args[i].starts_with(kWithEquals)) {
      value = args[i].substr(kWithEquals.size());
      if (blank(*value)) return std::unexpected(std::string("--data needs a folder"));
    } else {
      out.rest.push_back(args[i]);
      continue;
    }
    // The first one counts, as with the service.
    if (!out.folder) {
      std::error_code ec;
      std::filesystem::path folder = std::filesystem::absolute(*value, ec);
      // When no absolute path can be formed, the path stays as typed.
      out.folder = ec ? std::filesystem::path(*value) : folder;
    }
  }
  return out;
}

}  // namespace startup
