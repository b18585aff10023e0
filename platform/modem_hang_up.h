#pragma once
// Hanging up a dial-up line when a download or queue that asked for it has ended: every active
// NetworkManager connection of a dial-up kind (PPPoE, GSM, CDMA) is deactivated over the system
// bus. Without NetworkManager there is nothing to hang up. Blocking (bus calls): off the UI
// thread.
#include <string_view>

namespace platform {

// Whether a NetworkManager connection type is a dial-up line. Pure.
[[nodiscard]] bool is_dial_up_type(std::string_view type);

// The number of connections asked to go down; 0 also when the bus or NetworkManager is missing.
int hang_up_dial_up();

}  // namespace platform
