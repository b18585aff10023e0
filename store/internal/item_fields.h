#pragma once
// The fields of a download's record in the list file (store/item_json.cpp), for the readers that
// take an item from the reader's events instead of from its tree.
#include <array>
#include <cstddef>

#include "core/json_record.h"
#include "store/list_records.h"

namespace store::detail {

inline constexpr std::size_t kItemFieldCount = 24;
[[nodiscard]] const std::array<json::record::Field<Item>, kItemFieldCount>& item_fields();

}  // namespace store::detail
