#pragma once
// A window manager (openbox) on the display of $DISPLAY, for window tests whose windows must be
// framed, focused and stacked as on a desktop; stopped with the object.
#include <sys/types.h>

#include <filesystem>

namespace fixture {

class Openbox {
 public:
  // Starts openbox and waits until it manages the screen. Throws std::runtime_error when it was
  // found but did not come up.
  Openbox();
  ~Openbox();
  Openbox(const Openbox&) = delete;
  Openbox& operator=(const Openbox&) = delete;

  // Whether the openbox program is installed.
  [[nodiscard]] static bool available();

 private:
  pid_t pid_ = -1;
  std::filesystem::path folder_;
};

}  // namespace fixture
