/*
 * Builds the JSON answer from the running service; a pairing code is made only once there is an
 * address to reach it at.
 */
#include "app/remote/pair_answer.h"

#include <nlohmann/json.hpp>

#include "app/pairing/qr_drawing.h"
#include "app/remote/remote_service.h"

namespace app {

std::string answer_pair_request(App& app) {
  std::vector<std::string> urls;
  if (app.remote && app.remote->service) urls = app.remote->service->listen_addresses();
  // A missing service leaves the list empty too, so past this point the service pointer is known
  // to be set.
  if (urls.empty())
    return "{\"error\":\"the remote control isn't listening (Options → Remote)\",\"code\":\"remote-off\"}";
  // Added after the check above, so this address alone does not count as listening. Being first,
  // it is also the one in the QR code.
  if (auto extra = remote_url_env()) urls.insert(urls.begin(), *extra);
  const auto code = app.remote->service->new_pairing_code();
  nlohmann::ordered_json j;
  j["code"] = code;
  j["minutes"] = 10;
  j["urls"] = urls;
  j["qr"] = pairing::qr_drawing(urls.front() + "#pair=" + code);
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace app
