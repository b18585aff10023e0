#include "app/files/open_file.h"
#include "app/slots/window_slots.h"

#include <pthread.h>

#include <expected>
#include <mutex>
#include <string>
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

// The reasons the desktop layer gives in words of its own (platform/file_opener.cpp), each with its
// text in the UI language; a system error's own text is shown as it came.
std::vector<std::pair<std::string, std::string>> desktop_reasons() {
  return {{"it is not there any more", std::string(i18n::tr("it is not there any more"))},
          {"no program on this computer opens it", std::string(i18n::tr("no program on this computer opens it"))},
          {"the program for it could not open it", std::string(i18n::tr("the program for it could not open it"))},
          {"the desktop offers no choice of programs", std::string(i18n::tr("the desktop offers no choice of programs"))}};
}

// The notice of a file or folder the desktop could not open, its texts made on the UI thread in the
// UI language of the moment and posted from the launch thread.
struct CouldNot {
  std::string title, text;
  std::vector<std::pair<std::string, std::string>> reasons;
  // "the desktop offers no choice of programs (detail)" keeps its detail after the translated words.
  [[nodiscard]] std::string reason(const std::string& english) const {
    for (const auto& [said, shown] : reasons)
      if (english.starts_with(said)) return shown + english.substr(said.size());
    return english;
  }
  void tell(const fs::path& what, const std::expected<void, std::string>& done) const {
    if (done) return;
    launch_log().warn("open: {} could not be opened: {}", what.string(), done.error());
    std::lock_guard lock(open_notices().lock);
    open_notices().pending.push_back(Notice{
        .title = title, .text = intl::fill_placeholders(text, {{"file", file_text(what)}, {"error", reason(done.error())}})});
  }
};
CouldNot could_not_open() {
  return {std::string(i18n::tr("Open")), std::string(i18n::tr("{file} could not be opened: {error}")), desktop_reasons()};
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
  const CouldNot could_not = could_not_open();
  return on_launch_thread([file, could_not, open = platform::opener().open] { could_not.tell(file, open(file)); });
}

void open_with_dialog(const fs::path& file) {
  const CouldNot could_not = could_not_open();
  (void)on_launch_thread([file, could_not, open_with = platform::opener().open_with] { could_not.tell(file, open_with(file)); });
}

void show_in_file_manager_or_folder(const fs::path& file) {
  const platform::Opener chosen = platform::opener();
  const CouldNot could_not = could_not_open();
  (void)on_launch_thread([file, chosen, could_not] {
    std::error_code ec;
    if (fs::exists(file, ec)) {
      if (chosen.show_item(file)) return;
    }
    const fs::path folder = file.parent_path();
    if (!folder.empty() && fs::is_directory(folder, ec)) could_not.tell(folder, chosen.open(folder));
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
