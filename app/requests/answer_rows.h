#pragma once
// The list answer's rows are written by automation::append_download_row (store/automation_rows.h);
// what they need of a target here.

#include <string>
#include <string_view>

namespace app {

// The folder of `target` as std::filesystem::path::parent_path gives it, without a path made for
// it when the text is a plain one.
[[nodiscard]] std::string_view parent_folder(const std::string& target, std::string& made);

}  // namespace app
