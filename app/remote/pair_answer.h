#pragma once
// The automation answer to a pairing request: a fresh code, the addresses (VORQ_REMOTE_URL first)
// and the first address with "#pair=" and the code as a QR code in text; the remote-off error
// when the service is not listening. UI thread.

#include <string>

#include "app/app.h"

namespace app {

[[nodiscard]] std::string answer_pair_request(App& app);

}  // namespace app
