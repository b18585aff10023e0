#pragma once
// The items of the small menus the main window builds from lists: the queue start and stop menus,
// the list's column chooser and the interface sizes. Labels are translated and their "&" doubled
// (a single "&" marks an access key), and kept in the process-wide interned texts so a menu may
// hold them across frames. UI thread.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/list_records.h"

namespace menus {

enum class ItemKind : std::uint8_t { command, check, radio };

struct MenuItem {
  ItemKind kind = ItemKind::command;
  bool enabled = true;
  bool checked = false;
  std::string_view label;  // interned: lives as long as the process
  std::size_t value = 0;   // what choosing the item delivers: an index, or a size for the size menu
  bool operator==(const MenuItem&) const = default;
};

enum class QueueMenu : std::uint8_t { start, stop };

// Every "&" written twice.
[[nodiscard]] std::string escape_ampersands(std::string_view text);
// The text kept for the life of the process; equal texts share one copy.
[[nodiscard]] std::string_view intern_text(std::string_view text);

// One item per queue in list order, "Start {queue}" or "Stop {queue}"; a start item is enabled
// while its queue is idle, a stop item while it runs. `running[i]` belongs to `queues[i]`.
[[nodiscard]] std::vector<MenuItem> queue_command_items(std::span<const store::Queue> queues,
                                                        std::span<const bool> running, QueueMenu menu);
// One check item per list column in column order, checked when visible; the first (File Name)
// cannot be hidden. Captions are translated in the context "column"; "Q" is listed as "Queue".
[[nodiscard]] std::vector<MenuItem> column_items(std::span<const bool> visible);
// One radio item per size (percent), "125%", checked for the current one; the value is the size.
[[nodiscard]] std::vector<MenuItem> interface_size_items(std::span<const std::uint32_t> sizes,
                                                         std::uint32_t current);

}  // namespace menus
