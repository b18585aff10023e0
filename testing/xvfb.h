#pragma once
// A private X server for window tests: Xvfb on a free display, stopped with the object.
#include <sys/types.h>

#include <optional>
#include <string>

namespace fixture {

class Xvfb {
 public:
  // Starts Xvfb with one screen ("1280x800x24": width, height and depth) and waits until it
  // serves. Throws std::runtime_error when it was found but did not come up.
  explicit Xvfb(std::string screen = "1280x800x24");
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;

  // ":<n>".
  [[nodiscard]] const std::string& display() const { return display_; }

  // Whether the Xvfb program is installed.
  [[nodiscard]] static bool available();

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace fixture
