#pragma once
// The automation answer to a pairing request: a fresh code, the addresses (VORQ_REMOTE_URL first)
// and the first address with "#pair=" and the code as a QR code in text; the remote-off error
// when the service is not listening. UI thread.

#include <string>
#include <string_view>

#include "app/app.h"

namespace app {

[[nodiscard]] std::string answer_pair_request(App& app);

// The QR code of `text` (level L, raised as far as its version allows) as lines of half blocks
// with a two-module margin, light modules drawn as ink; empty when it does not fit. Pure.
[[nodiscard]] std::string qr_text(std::string_view text);

}  // namespace app
