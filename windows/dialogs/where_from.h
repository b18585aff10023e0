#pragma once
// The line that tells where a download comes from, beside a "Server:" label: the place of the
// server with its picture (its country with the flag, this computer, the local network, or
// unknown; behind a proxy when one carries it) and the round trip with a word for the distance,
// the whole explained in a tooltip. The texts are pure; the line is drawn on the UI thread inside
// a dialog's frame.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "store/list_records.h"
#include "ui/dialog/dialog_runner.h"

namespace dialogs {

enum class Reach : std::uint8_t { near, medium, far };

struct WhereFrom {
  std::string place{};                    // translated
  std::string_view icon{};                // the named picture before it ("computer"), or none
  std::optional<std::string> country{};   // the two-letter code of the server's country
  std::optional<std::string> round_trip{};  // "about 42 ms (near)", translated
  Reach reach = Reach::near;
};

// Below 60 ms near, up to 149 ms medium, from 150 ms far.
[[nodiscard]] Reach reach_of(std::uint32_t rtt_ms);
[[nodiscard]] WhereFrom where_from(const store::ServerInfo& server);
// The tooltip's lines: the address, what a CDN or a proxy means for the place and the time, and
// what the round trip measures, each only when it applies; last, always, the country data's credit.
[[nodiscard]] std::string where_from_notes(const store::ServerInfo& server);

// The line at (x, baseline y) up to `right`, in points of the body; its tooltip keyed by `id`.
void where_from_section(dialog::BodyContext& b, float x, float y, float right, const store::ServerInfo& server,
                        std::string_view id);

}  // namespace dialogs
