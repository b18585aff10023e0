#include "windows/main/shown_state.h"

#include <functional>
#include <string_view>

#include "app/app.h"

namespace mainwin {
namespace {

// FNV-1a over the fields, 64 bits.
class Fold {
 public:
  void add(std::uint64_t value) {
    for (int i = 0; i < 8; ++i) {
      hash_ ^= (value >> (8 * i)) & 0xFF;
      hash_ *= 0x100000001B3ULL;
    }
  }
  void add(std::string_view text) {
    add(text.size());
    for (const char c : text) {
      hash_ ^= static_cast<unsigned char>(c);
      hash_ *= 0x100000001B3ULL;
    }
  }
  [[nodiscard]] std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xCBF29CE484222325ULL;
};

}  // namespace

std::uint64_t shown_state(const app::App& app) {
  Fold fold;
  fold.add(app.items.size());
  for (const app::ListEntry& entry : app.items) {
    const store::Item& item = entry.item;
    fold.add(item.id);
    fold.add(item.file_name);
    fold.add(item.size.value_or(~std::uint64_t{0}));
    fold.add(item.downloaded);
    fold.add(static_cast<std::uint64_t>(item.status));
    fold.add(entry.job.has_value());
  }
  const bool slots[] = {app.notice.has_value(),        app.limit_notice.has_value(),
                        app.delete_confirm.has_value(), app.file_info.has_value(),
                        app.duplicate_prompt.has_value(), app.video_dialog.has_value(),
                        app.grabber.has_value(),       app.torrent_add_dialog.has_value(),
                        app.power_deadline.has_value(), app.language_chooser,
                        app.main_window_raise,         app.hidden,
                        app.quitting,                  app.exit_requested,
                        app.add_url_dialog.has_value(), app.existing_files.has_value()};
  for (const bool filled : slots) fold.add(filled);
  fold.add(app.progress_windows.size());
  fold.add(app.complete_dialogs.size());
  fold.add(app.properties_windows.size());
  return fold.value();
}

}  // namespace mainwin
