#pragma once
// The list exported as downloads.txt: one address per download, each followed by CR LF. Pure.

#include <string>
#include <vector>

#include "store/list_records.h"

namespace list_export {

[[nodiscard]] std::string address_lines(const std::vector<store::Item>& items);

}  // namespace list_export
