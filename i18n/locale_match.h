#pragma once
// Candidate catalogue tags for a locale name in POSIX ("sr_RS.UTF-8@latin") or BCP 47
// ("zh-Hant-TW") form, best first. Matching them against a catalogue is Catalogue::match_locale.

#include <string>
#include <string_view>
#include <vector>

namespace intl {

// Lower case, subtags joined with "-". Pure; any thread.
[[nodiscard]] std::vector<std::string> locale_candidates(std::string_view name);

}  // namespace intl
