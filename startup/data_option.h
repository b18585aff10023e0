#pragma once
// The windowed program's `--data <folder>` (or `--data=<folder>`): the data folder it runs on, as
// the windowless service and the clients take it. Taken off the command line before the rest is
// read as a hand-off request. Pure.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace startup {

struct DataOption {
  std::optional<std::filesystem::path> folder;  // none: the usual data folder
  std::vector<std::string> rest;                // the arguments without the option, program path first
};

// The error names the option: "--data needs a folder" for a last or blank value.
[[nodiscard]] std::expected<DataOption, std::string> take_data_option(const std::vector<std::string>& args);

}  // namespace startup
