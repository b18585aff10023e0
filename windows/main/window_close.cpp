#include "windows/main/window_close.h"

#include "app/actions/stop_questions.h"
#include "app/app.h"
#include "app/shutdown/shutdown.h"
#include "core/log.h"
#include "ui/window/window_options.h"
#include "ui/window/window_shell.h"

namespace mainwin {

bool close_main_window(app::App& app) {
  if (app.quitting) return true;
  // Downloads that would start again from the beginning: the user is asked first.
  if (app::ask_before_exit(app)) return false;
  logging::get("zarodownload::app").info("close: quitting");
  app.quitting = true;
  window::command_window(window::kMainWindowId, window::WindowCommand::hide);
  app::shutdown_workers(app);
  return true;
}

}  // namespace mainwin
