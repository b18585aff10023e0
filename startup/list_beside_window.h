#pragma once
// The download list loaded on a thread of its own while the window, its renderer and its fonts
// start on the UI thread. The load (with the repair of unfinished downloads and the sealing of the
// settings' secrets) and the App's rows of its items are whole before the App is made from them.
// The window opens on the settings the load will give, read from the list file's settings alone
// (its items are checked but not built), or from the load itself when no file parses that way.
#include <filesystem>
#include <optional>
#include <thread>

#include "app/app.h"
#include "settings/settings.h"
#include "store/store_file.h"

namespace startup {

// The App's start inputs of the loaded list (entries, settings, queues, columns, next id).
[[nodiscard]] app::AppStart app_start_of(store::LoadedList loaded);

class ListBesideWindow {
 public:
  // Starts the load of the list file at `path` (store::load_downloads_from; the data folder's
  // downloads.json at start).
  explicit ListBesideWindow(std::optional<std::filesystem::path> path);
  ~ListBesideWindow();
  ListBesideWindow(const ListBesideWindow&) = delete;
  ListBesideWindow& operator=(const ListBesideWindow&) = delete;

  // The settings the window opens with: those of the file the load reads (the list file, else the
  // first backup that parses; store::read_start_settings), secrets left sealed; the load's own
  // settings when none parses, which waits for the load. Read once; the same answer after. A file
  // whose items do not read gives its own settings here and its backup's to the App.
  [[nodiscard]] const settings::Settings& window_settings();
  // The loaded list as the App takes it; waits for the load. Call once.
  [[nodiscard]] app::AppStart take();

 private:
  std::optional<std::filesystem::path> path_;
  std::optional<app::AppStart> loaded_;
  std::optional<settings::Settings> window_settings_;
  std::jthread worker_;
};

}  // namespace startup
