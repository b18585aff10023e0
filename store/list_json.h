#pragma once
// The JSON forms of the list file's records. Readers take parsed trees (core/json_value.h) and
// give the whole record or the first failure with its position; writers give trees in the
// declared key order, which settings::pretty_text lays out as the file's two-space text.
// Pure functions; any thread.

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "core/json_value.h"
#include "store/list_records.h"

namespace store {

// A whole list file. A leading UTF-8 byte-order mark is skipped; only blanks may follow the value.
// Secrets of the settings are opened unless the thread holds secrets::KeepStoredForm.
[[nodiscard]] std::expected<ListFile, json::Error> read_list_file(std::string_view text);
// Only the `settings` member of a list file (absent: the defaults); everything else is skipped.
[[nodiscard]] std::expected<settings::Settings, json::Error> read_settings_only(std::string_view text);

// The list file's text: `version` 3, two-space layout, a trailing line feed. Settings secrets are
// written as the settings writer writes them (hold secrets::KeepStoredForm with a sealed copy).
// Texts that are not valid UTF-8 are written with U+FFFD in place of the bad bytes; paths keep
// their bytes (see internal/stored_text.h). Never fails.
[[nodiscard]] std::string write_list_file(const ListFile& list);
// The same with the items given apart (those of `list` itself are not written).
[[nodiscard]] std::string write_list_file(const ListFile& list, std::span<const Item* const> items);
// The same text as the last, given piece by piece (a quarter of a MiB or so at a time) to `put`,
// the items read one at a time from `item_at(0 .. count - 1)` (a null one is left out): a long
// list's text never stands whole. Stops at put's first error and gives it back.
using ItemAt = std::function<const Item*(std::size_t)>;
using TextPut = std::function<std::error_code(std::string_view)>;
[[nodiscard]] std::error_code stream_list_file(const ListFile& list, std::size_t count, const ItemAt& item_at,
                                               const TextPut& put);
// One item's text as the items array holds it (without what parts it from the one before): byte
// for byte settings::pretty_text(item_value(item), 2), written straight from the record.
[[nodiscard]] std::string item_text(const Item& item);
// The same text appended to `out`.
void append_item_text(std::string& out, const Item& item);
// The same stream with the items' texts made apart: `append(i, out)` appends item i's text (as
// item_text gives it) to `out` and gives true, or appends nothing and gives false for one left out;
// its error stops the stream.
using AppendItemText = std::function<std::expected<bool, std::error_code>(std::size_t, std::string&)>;
[[nodiscard]] std::error_code stream_list_texts(const ListFile& list, std::size_t count, const AppendItemText& append,
                                                const TextPut& put);

[[nodiscard]] std::expected<Item, json::Error> read_item(const json::Value& value);
[[nodiscard]] json::Value item_value(const Item& item);
// The item on one line without blanks, byte for byte as settings::one_line_text(item_value(item))
// gives it, appended to `out` without the tree (the added-downloads journal writes one per
// hand-off).
void append_item_line(std::string& out, const Item& item);
[[nodiscard]] std::expected<Queue, json::Error> read_queue(const json::Value& value);
[[nodiscard]] json::Value queue_value(const Queue& queue);
[[nodiscard]] std::expected<Schedule, json::Error> read_schedule(const json::Value& value);
[[nodiscard]] json::Value schedule_value(const Schedule& schedule);
[[nodiscard]] std::expected<Layout, json::Error> read_layout(const json::Value& value);
[[nodiscard]] json::Value layout_value(const Layout& layout);

}  // namespace store
