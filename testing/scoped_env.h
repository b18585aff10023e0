#pragma once
// One environment variable set (or unset) for a scope and restored after it. Tests set them before
// any client that reads them runs.

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

namespace fixture {

class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    set(value);
  }
  ~ScopedEnv() { set(old_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name_, value->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  const char* name_;
  std::optional<std::string> old_;
};

// PATH holding only an empty folder made in `dir`, while it lives: none of the computer's programs
// (its yt-dlp and ffmpeg) is found as the system's; a test's own programs come through the folders
// it names.
class EmptyPath {
 public:
  explicit EmptyPath(const std::filesystem::path& dir)
      : folder_((std::filesystem::create_directories(dir / "path"), dir / "path")), path_("PATH", folder_.string()) {}

 private:
  std::filesystem::path folder_;
  ScopedEnv path_;
};

}  // namespace fixture
