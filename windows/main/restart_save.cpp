/*
 * The pointer to the running App is shared under one mutex, so clearing it waits until a save in
 * progress on another thread has finished with the App.
 */
#include "windows/main/restart_save.h"

#include <mutex>

#include "app/app.h"
#include "app/saving/list_saving.h"
#include "core/log.h"

namespace mainwin {
namespace {

std::mutex g_lock;
const app::App* g_app = nullptr;

}  // namespace

void set_running_app(const app::App* app) {
  const std::lock_guard guard(g_lock);
  g_app = app;
}

void save_before_restart(std::chrono::steady_clock::time_point deadline) {
  const std::lock_guard guard(g_lock);
  // Checked with the lock held, so time spent waiting for it counts towards the deadline.
  if (!g_app || std::chrono::steady_clock::now() >= deadline) return;
  if (auto saved = app::save_list_now(*g_app); !saved)
    logging::get("zarodownload::app").warn("the list could not be saved before the restart: {}", saved.error());
}

}  // namespace mainwin
