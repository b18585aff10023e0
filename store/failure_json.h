#pragma once
// A download's failure as the list file keeps it: its kind and the kind's own values, so the
// windows word it in the UI language of the moment they show it. The item's "error" text is
// written beside it for readers that know only the text. Pure; any thread.
#include <optional>

#include "core/json_value.h"
#include "engine/download_error.h"

namespace store {

struct StoredFailure {
  download::DownloadError error;
  // Two failures are the same when the list stores them alike.
  bool operator==(const StoredFailure& other) const;
};

[[nodiscard]] json::Value failure_value(const StoredFailure& failure);
// None for a form this program does not know (a later version's kind): the text stands alone then.
[[nodiscard]] std::optional<StoredFailure> read_failure(const json::Value& v);

}  // namespace store
