#pragma once
// The power actions after a finished queue: turning the computer off, putting it to sleep or into
// hibernation, asked of systemd-logind on the system bus (the same service that grants the
// keep-awake lock). Blocks the caller for the length of one bus call; any thread.

#include <cstdint>
#include <expected>
#include <string>

namespace platform {

enum class PowerKind : std::uint8_t { shut_down, sleep, hibernate };

// logind's PowerOff, Suspend or Hibernate, without asking the user for rights, once its CanPowerOff,
// CanSuspend or CanHibernate answers "yes"; any other answer is refused with
// "logind does not allow it now (CanHibernate: na)" and the like. Other errors are the bus's or
// logind's own text.
std::expected<void, std::string> run_power_action(PowerKind kind);

}  // namespace platform
