#include "startup/list_beside_window.h"

#include <utility>

#include "app/limits/quota_file.h"
#include "settings/secrets.h"

namespace startup {

app::AppStart app_start_of(store::LoadedList loaded) {
  return app::AppStart{.entries = app::list_entries(std::move(loaded.items)),
                       .settings = std::move(loaded.settings),
                       .queues = std::move(loaded.queues),
                       .columns = std::move(loaded.columns),
                       .next_id = loaded.next_id,
                       .list_recovery = std::move(loaded.recovery)};
}

ListBesideWindow::ListBesideWindow(std::optional<std::filesystem::path> path)
    : path_(std::move(path)), worker_([this] {
        auto loaded = store::load_downloads_from(path_);
        // The sealing records the secrets in the keychain as it goes; the sealed copy itself is not
        // needed.
        (void)settings::seal_secrets_for_save(loaded.settings);
        loaded_ = app_start_of(std::move(loaded));
        if (path_) loaded_->quota_file = app::quota_file_beside(*path_);
      }) {}

ListBesideWindow::~ListBesideWindow() = default;

const settings::Settings& ListBesideWindow::window_settings() {
  if (window_settings_) return *window_settings_;
  {
    // The window needs none of the secrets: they are not opened here.
    const secrets::KeepStoredForm keep;
    if (path_) window_settings_ = store::read_start_settings(*path_);
  }
  if (!window_settings_) {
    if (worker_.joinable()) worker_.join();
    window_settings_ = loaded_->settings;
  }
  return *window_settings_;
}

app::AppStart ListBesideWindow::take() {
  if (worker_.joinable()) worker_.join();
  return std::move(*loaded_);
}

}  // namespace startup
