#pragma once
// The test mode's driver socket: with VORQ_TEST_DRIVER=1 in the environment, the program serves the
// test driver's commands (driver_commands.h) on the Unix socket "test-driver.sock" in its data
// folder, one JSON line per request and per answer. Only the owner may connect (mode 0600).
#include <filesystem>
#include <memory>

namespace widgets {

inline constexpr const char* kDriverSocketName = "test-driver.sock";

class DriverSocket {
 public:
  virtual ~DriverSocket() = default;
  [[nodiscard]] virtual const std::filesystem::path& path() const = 0;
};

// nullptr when the switch is off or the socket can't be made (logged). The socket file goes with
// the object.
[[nodiscard]] std::unique_ptr<DriverSocket> start_driver_socket(const std::filesystem::path& data_dir);
// The same in the program's data folder, made (private) when missing. The window shell's.
[[nodiscard]] std::unique_ptr<DriverSocket> start_driver_socket();

}  // namespace widgets
