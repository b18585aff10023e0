#include "windows/main/window_close.h"

#include "app/app.h"
#include "app/shutdown/shutdown.h"
#include "core/log.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"

namespace mainwin {

bool close_main_window(app::App& app) {
  if (app.quitting) return true;
  logging::get("zarodownload::app").info("close: quitting");
  app.quitting = true;
  window::command_window(window::kMainWindowId, window::WindowCommand::hide);
  app::shutdown_workers(app);
  return true;
}

}  // namespace mainwin
