#pragma once
// Takes secrets and private places out of log lines before they go into a crash report, which the
// user may paste into a public issue.

#include <filesystem>
#include <string>
#include <string_view>

namespace crash {

// Replaces in one line: the user name and password of addresses ("https://***@host/"), their
// query strings ("?…"), bearer and basic credentials, values of token-, key- and password-like
// fields, JSON web tokens and long hexadecimal runs ("***"), and the data folder's path
// ("<data>") when one is given.
[[nodiscard]] std::string redact_log_line(std::string_view line,
                                          const std::filesystem::path& data_folder = {});

}  // namespace crash
