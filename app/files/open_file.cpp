#include "app/files/open_file.h"
#include "app/slots/window_slots.h"

#include <pthread.h>

#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "texts/ui_language.h"
#include "core/log.h"
#include "i18n/placeholders.h"
#include "platform/file_opener.h"

namespace app {
namespace {

namespace fs = std::filesystem;

struct OpenNotices {
  std::mutex lock;
  std::vector<Notice> pending{};
};
OpenNotices& open_notices() {
  static OpenNotices notices;
  return notices;
}

logging::Logger& launch_log() {
  static logging::Logger log = logging::get("zarodownload::launch");
  return log;
}

std::string file_text(const fs::path& file) { return intl::isolate_first_strong(file.filename().string()); }

// Runs `work` on a thread of its own named "launch"; false when none could start.
template <class F>
bool on_launch_thread(F work) {
  try {
    std::thread([work = std::move(work)]() mutable {
      pthread_setname_np(pthread_self(), "launch");
      work();
    }).detach();
    return true;
  } catch (const std::system_error& e) {
    launch_log().warn("open: no thread to run it on: {}", e.what());
    return false;
  }
}

}  // namespace

bool open_downloaded_file(App& app, const fs::path& file) {
  std::error_code ec;
  (void)fs::status(file, ec);
  if (ec || !fs::exists(file, ec)) {
    app.slots->queued_notices.push_back(Notice{
        .title = std::string(i18n::tr("Open")),
        .text = intl::fill_placeholders(i18n::tr("{file} is no longer where it was saved (moved or deleted). Redownload, "
                                                 "in its right-click menu, gets it again."),
                                        {{"file", file_text(file)}})});
    return false;
  }
  // The message is made here, in the UI language of the moment.
  const std::string could_not = std::string(i18n::tr("{file} could not be opened: {error}"));
  return on_launch_thread([file, could_not, open = platform::opener().open] {
    const auto opened = open(file);
    if (opened) return;
    launch_log().warn("open: {} could not be opened: {}", file.string(), opened.error());
    std::lock_guard lock(open_notices().lock);
    open_notices().pending.push_back(Notice{
        .title = std::string(i18n::tr("Open")),
        .text = intl::fill_placeholders(could_not, {{"file", file_text(file)}, {"error", opened.error()}})});
  });
}

void open_with_dialog(const fs::path& file) {
  (void)on_launch_thread([file, open_with = platform::opener().open_with] { (void)open_with(file); });
}

void show_in_file_manager_or_folder(const fs::path& file) {
  const platform::Opener chosen = platform::opener();
  (void)on_launch_thread([file, chosen] {
    std::error_code ec;
    if (fs::exists(file, ec)) {
      if (chosen.show_item(file)) return;
    }
    const fs::path folder = file.parent_path();
    if (!folder.empty() && fs::is_directory(folder, ec)) (void)chosen.open(folder);
  });
}

void take_open_notices(App& app) {
  std::vector<Notice> taken;
  {
    std::lock_guard lock(open_notices().lock);
    taken.swap(open_notices().pending);
  }
  for (auto& notice : taken) app.slots->queued_notices.push_back(std::move(notice));
}

}  // namespace app
