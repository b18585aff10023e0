#include "windows/pickers/file_picker.h"

#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "core/log.h"
#include "ui/widgets/ui_state.h"
#include "ui/window/window_shell.h"
#include "windows/pickers/run_picker.h"

namespace winui {
namespace {

// Shared by the UI thread's entry and the worker: the worker fills the cell once, the UI empties it.
struct PickSlot {
  std::mutex mutex;
  std::optional<PickAnswer> cell;
};
using SlotRef = std::shared_ptr<PickSlot>;

widgets::WidgetId pick_id(std::string_view key) { return widgets::state_id("pick", key); }

void answer(PickSlot& slot, PickAnswer value) {
  std::lock_guard lock(slot.mutex);
  slot.cell = std::move(value);
}

}  // namespace

void pick_file_async(std::string_view key, PickRequest request) {
  auto& state = widgets::ui_state();
  const auto id = pick_id(key);
  if (state.get<SlotRef>(id)) return;
  auto slot = std::make_shared<PickSlot>();
  state.set(id, slot);
  try {
    std::thread([slot, request = std::move(request)] {
      PickAnswer chosen;
      try {
        chosen = run_picker(request);
      } catch (const std::exception& e) {
        logging::get("zarodownload").error("file picker failed: {}", e.what());
      }
      answer(*slot, std::move(chosen));
      window::wake_ui();
    }).detach();
  } catch (const std::system_error& e) {
    // No thread: answer at once with no path, so the key is free again after the next take.
    logging::get("zarodownload").error("file picker: no thread to run it on: {}", e.what());
    answer(*slot, std::nullopt);
  }
}

std::optional<PickAnswer> take_picked_file(std::string_view key) {
  auto& state = widgets::ui_state();
  const auto id = pick_id(key);
  const auto slot = state.get<SlotRef>(id);
  if (!slot) return std::nullopt;
  std::optional<PickAnswer> taken;
  {
    std::lock_guard lock((*slot)->mutex);
    taken = std::exchange((*slot)->cell, std::nullopt);
  }
  if (taken) state.remove<SlotRef>(id);
  return taken;
}

}  // namespace winui
