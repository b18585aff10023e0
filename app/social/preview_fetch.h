#pragma once
// The social media window's preview picture: fetched in the background through the program's
// own download engine (the user's proxy, name resolution and adapter apply), at most 8 MiB, into
// a slot the window takes it from. Any thread for the slot; the start on the UI thread.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace app {
struct App;
}

namespace social {

struct SocialWindow;

inline constexpr std::uint64_t kPreviewLimit = 8 * 1024 * 1024;

// The picture's bytes, or the failure's text.
class PreviewSlot {
 public:
  void put(std::expected<std::string, std::string> answer);
  [[nodiscard]] std::optional<std::expected<std::string, std::string>> take();

 private:
  std::mutex mutex_;
  std::optional<std::expected<std::string, std::string>> answer_;
};

// After an analysis: when its picture's address differs from the one fetched last, the old
// picture goes and the new one is fetched on the App's runtime (`wake` once it is there).
void follow_preview(app::App& app, SocialWindow& window, std::function<void()> wake);

}  // namespace social
