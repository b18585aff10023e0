#pragma once
// A private X server for window tests: Xvfb on a free display, stopped with the object.
#include <sys/types.h>

#include <optional>
#include <string>

namespace fixture {

class Xvfb {
 public:
  // Starts Xvfb with one 1280x800 24-bit screen and waits until it serves. Throws
  // std::runtime_error when it was found but did not come up.
  Xvfb();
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
