#include "windows/main/shown_state.h"

#include <functional>
#include <string_view>

#include "app/app.h"

namespace mainwin {
namespace {

// A running hash of the fields: each one mixed in a word at a time (texts through the standard
// library's hash), so a long list costs little in every frame.
class Fold {
 public:
  void add(std::uint64_t value) {
    hash_ ^= value + 0x9E3779B97F4A7C15ULL + (hash_ << 6) + (hash_ >> 2);
    hash_ *= 0xFF51AFD7ED558CCDULL;
  }
  void add(std::string_view text) {
    add(text.size());
    add(std::hash<std::string_view>{}(text));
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
