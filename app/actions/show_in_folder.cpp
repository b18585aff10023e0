/*
 * Hands the path on unchanged to the app/files function that shows it.
 */
#include "app/actions/show_in_folder.h"

#include "app/files/open_file.h"

namespace app {

void show_in_folder(std::filesystem::path file) { show_in_file_manager_or_folder(file); }

}  // namespace app
