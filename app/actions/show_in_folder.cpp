#include "app/actions/show_in_folder.h"

#include <pthread.h>

#include <system_error>
#include <thread>

#include "core/log.h"
#include "platform/file_manager.h"
#include "store/launch.h"

namespace app {

void show_in_folder(std::filesystem::path file) {
  try {
    std::thread([file = std::move(file)] {
      pthread_setname_np(pthread_self(), "launch");
      std::error_code ec;
      if (std::filesystem::is_regular_file(file, ec) && platform::show_in_file_manager(file)) return;
      const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : file;
      launch::open_path_with_system(folder);
    }).detach();
  } catch (const std::system_error& e) {
    logging::get("zarodownload::launch").warn("show in folder: no thread to run it on: {}", e.what());
  }
}

}  // namespace app
