#pragma once
// Handing files to the desktop: a file opened with its default program (the desktop portal's
// OpenURI OpenFile with the file's descriptor, else xdg-open), the desktop's chooser of programs
// for a file (the portal's OpenFile asking), and a file shown selected in its folder (the file
// manager's ShowItems). Programs are started by argument vector, never through a shell. Tests put
// an opener of their own in place, which records what was asked. Calls block for at most a few
// seconds: make them off the UI thread.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace platform {

// What the desktop is asked; each answers the error's text when it could not be done.
struct Opener {
  std::function<std::expected<void, std::string>(const std::filesystem::path&)> open{};  // file or folder
  std::function<std::expected<void, std::string>(const std::filesystem::path&)> open_with{};
  std::function<std::expected<void, std::string>(const std::filesystem::path&)> show_item{};
};

// The opener in use: the desktop's, or the one a test put in place.
[[nodiscard]] Opener opener();
// none: the desktop's again.
void set_opener_for_tests(std::optional<Opener> opener);

// The desktop's own forms.
[[nodiscard]] std::expected<void, std::string> desktop_open(const std::filesystem::path& path);
[[nodiscard]] std::expected<void, std::string> desktop_open_with(const std::filesystem::path& path);
[[nodiscard]] std::expected<void, std::string> desktop_show_item(const std::filesystem::path& file);

}  // namespace platform
