#pragma once
// Export and Import of the App's download list: the chosen file is written from the whole list
// (every download, in list order, whatever the view), or read into the link grabber. Failures
// show in the App's notice. UI thread (the file access blocks briefly).

#include <filesystem>

#include "app/app.h"

namespace app {

void export_list_pick(App& app, const std::filesystem::path& path, bool vu2);
void import_list_pick(App& app, const std::filesystem::path& path);

}  // namespace app
