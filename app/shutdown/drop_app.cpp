#include "app/app.h"

namespace app {

void drop_app(std::unique_ptr<App> app) { app.reset(); }

}  // namespace app
