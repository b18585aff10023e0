#pragma once
// The three external programs, one installed program, and a parsed tool version.

#include <array>
#include <compare>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tools {

enum class ToolKind : std::uint8_t { YtDlp = 0, Ffmpeg = 1, GalleryDl = 2 };
inline constexpr std::array<ToolKind, 3> kToolKinds = {ToolKind::YtDlp, ToolKind::Ffmpeg, ToolKind::GalleryDl};

// "yt-dlp", "ffmpeg", "gallery-dl": the folder name, the member key and the name in messages.
[[nodiscard]] std::string_view tool_name(ToolKind kind);
// "--version", "-version", "--version".
[[nodiscard]] std::string_view version_switch(ToolKind kind);

struct Installed {
  std::string version;
  std::filesystem::path exe;
  bool operator==(const Installed&) const = default;
};

struct Programs {
  std::array<std::optional<Installed>, 3> members{};
  [[nodiscard]] std::optional<Installed>& operator[](ToolKind k) { return members[static_cast<std::size_t>(k)]; }
  [[nodiscard]] const std::optional<Installed>& operator[](ToolKind k) const {
    return members[static_cast<std::size_t>(k)];
  }
  bool operator==(const Programs&) const = default;
};

struct ToolVersion {
  std::uint32_t major = 0, minor = 0, patch = 0;
  auto operator<=>(const ToolVersion&) const = default;
};

inline constexpr std::string_view kMinGalleryDl = "1.20.0";

// The run of ASCII digits at the start; nothing without one or when it passes 32 bits.
[[nodiscard]] std::optional<std::uint32_t> leading_number(std::string_view text);
// "v1.2.3", "1.27", "1.27.0-dev": major and minor needed, patch 0 when absent.
[[nodiscard]] std::optional<ToolVersion> parse_version(std::string_view text);
// True only when the text parses and is older than 1.20.0.
[[nodiscard]] bool gallery_dl_too_old(std::string_view version);

}  // namespace tools

namespace tools_update {

// Release order: the dot-separated pieces that are whole numbers (64 bits, optional '+') compared
// in turn, a longer list winning a tie; other pieces are left out. Equal is not newer.
[[nodiscard]] bool is_newer(std::string_view a, std::string_view b);

}  // namespace tools_update
