/*
 * Checks on the calling thread that the file is there, then either hands it to the system or
 * queues a notice.
 */
#include "app/files/open_finished.h"

#include <system_error>

#include "app/texts/ui_language.h"
#include "i18n/placeholders.h"
#include "store/launch.h"

namespace app {

bool open_finished_file(App& app, const std::filesystem::path& file) {
  std::error_code ec;
  // A folder or a failed lookup counts as gone too, since the error code is not examined.
  if (!std::filesystem::is_regular_file(file, ec)) {
    // Isolated so that a right-to-left name cannot reorder the sentence around it.
    const std::string name = intl::isolate_first_strong(file.filename().string());
    app.queued_notices.push_back(Notice{
        .title = std::string(i18n::tr("Open")),
        .text = intl::fill_placeholders(i18n::tr("{file} is no longer where it was saved (moved or deleted). "
                                                 "Redownload, in its right-click menu, gets it again."),
                                        {{"file", name}})});
    return false;
  }
  launch::open_path_with_system(file);
  return true;
}

}  // namespace app
