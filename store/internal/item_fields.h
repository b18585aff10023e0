#pragma once
// The fields of a download's record in the list file (store/item_json.cpp), for the readers that
// take an item from the reader's events instead of from its tree.
#include <array>
#include <cstddef>
#include <expected>
#include <string_view>

#include "core/json_read.h"
#include "core/json_record.h"
#include "core/json_value.h"
#include "core/url.h"
#include "store/list_records.h"

namespace store::detail {

inline constexpr std::size_t kItemFieldCount = 26;
[[nodiscard]] const std::array<json::record::Field<Item>, kItemFieldCount>& item_fields();
// The value of an item's "url" field: an address, or a magnet link for a torrent download.
[[nodiscard]] json::read::Read<url::Url> read_url(const json::Value& v);
// The same from the address's text, with the address reader's own failure.
[[nodiscard]] std::expected<url::Url, url::UrlError> read_address(std::string_view text);

}  // namespace store::detail
