#pragma once
// The rows of the progress window's connection list: for each connection of the engine's
// progress copy, in number order, its number counted from 1, its bytes and its state in words.
// UI thread (translation and number formats).
#include <span>

#include "windows/progress/torrent_tab_rows.h"

namespace download {
struct ConnectionInfo;
struct ConnectionState;
}  // namespace download

namespace progress {

[[nodiscard]] std::string connection_state_text(const download::ConnectionState& state);
[[nodiscard]] std::vector<Row> connection_rows(std::span<const download::ConnectionInfo> connections);

}  // namespace progress
