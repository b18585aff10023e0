#pragma once
// The main window's application creator: once the window and its renderer stand, it takes the
// start inputs, sets the program's zoom, themes the window and builds the App around them. The
// first creator takes the inputs; another renderer's creator after it gets "the app was already
// made". UI thread.
#include <memory>

#include "ui/renderer/start_loop.h"
#include "ui/window/start_inputs.h"
#include "windows/main/main_start.h"

namespace mainwin {

using MainInputsCell = window::StartInputsCell<MainStart>;

[[nodiscard]] renderer::AppMaker main_app_creator(std::shared_ptr<MainInputsCell> inputs);

}  // namespace mainwin
