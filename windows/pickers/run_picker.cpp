/*
 * Answers a pick request from the test variable, the portal or zenity, in that order, and with no
 * path when none of them can.
 */
#include "windows/pickers/run_picker.h"

#include <cstdlib>

#include "core/log.h"
#include "windows/pickers/portal_chooser.h"
#include "windows/pickers/zenity_chooser.h"

namespace winui {

PickAnswer run_picker(const PickRequest& request) {
  if (request.kind == PickKind::MoveToFolder) {
    if (const char* test_answer = std::getenv("VORQ_TEST_MOVE_TO")) return std::filesystem::path(test_answer);
  }
  PickRequest asked = request;
  if (asked.start_folder) {
    std::error_code ec;
    // With the error code overload, a folder that can't be examined is dropped instead of
    // throwing.
    if (!std::filesystem::is_directory(*asked.start_folder, ec)) asked.start_folder.reset();
  }
  // A dialog closed without a choice also counts as answered, so zenity does not ask again.
  if (auto answered = portal::choose_file(asked)) return std::move(*answered);
  if (auto answered = zenity::choose_file(asked)) return std::move(*answered);
  logging::get("zarodownload").warn("no file picker: the desktop has no file chooser portal and zenity can't be run");
  return std::nullopt;
}

}  // namespace winui
