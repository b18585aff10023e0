/*
 * Builds a row's engine options and headers, to which start_engine then adds speed limit and
 * hooks.
 */
#include "app/jobs/engine_request.h"

#include "app/intake/intake_url.h"

namespace app {

EngineRequest request_from_item(const App& app, const ListEntry& entry) {
  auto setup = intake_url_for(app, entry);
  // The row's checksum replaces any the setup carries.
  setup.options.checksum = entry.item.checksum;
  return EngineRequest{.options = std::move(setup.options), .headers = std::move(setup.headers)};
}

}  // namespace app
