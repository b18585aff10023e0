#include "testing/temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace fixture {

std::filesystem::path make_temp_folder(const std::string& name, std::filesystem::perms mode) {
  std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
  // mkdtemp gives 0700; the mode is set as asked, whatever the umask.
  std::error_code ec;
  std::filesystem::permissions(pattern, mode, std::filesystem::perm_options::replace, ec);
  if (ec) {
    const std::error_code failed = ec;
    std::filesystem::remove(pattern, ec);
    throw std::system_error(failed, "chmod " + pattern);
  }
  return pattern;
}

TempFolder::TempFolder(const std::string& name, std::filesystem::perms mode) : path_(make_temp_folder(name, mode)) {}

TempFolder::TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

TempFolder::~TempFolder() { remove(); }

void TempFolder::remove() noexcept {
  if (path_.empty()) return;
  // A test may end while a child it started still writes here; what can't go is left.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
  path_.clear();
}

}  // namespace fixture
