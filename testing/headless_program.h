#pragma once
// The real program started without a window for a test, serving the channel of its data folder.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fixture {

class HeadlessProgram {
 public:
  // `program --headless --data <data> --downloads <downloads>`, its output into `log`, with a home
  // of its own (fixture::PrivateHome): `home`, by default "home" beside the data folder.
  HeadlessProgram(const std::filesystem::path& program, const std::filesystem::path& data,
                  const std::filesystem::path& downloads, std::filesystem::path log,
                  const std::optional<std::filesystem::path>& home = std::nullopt);
  ~HeadlessProgram();  // SIGTERM, then SIGKILL after 10 s
  HeadlessProgram(const HeadlessProgram&) = delete;
  HeadlessProgram& operator=(const HeadlessProgram&) = delete;

  // True once its first frame has run (it reports the remote control's state then); false after 20 s.
  [[nodiscard]] bool wait_ready() const;
  [[nodiscard]] std::string log() const;

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
};

}  // namespace fixture
