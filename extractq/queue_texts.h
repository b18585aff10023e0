#pragma once
// The lines the extraction queue writes into a download's log. Every text is translated before its
// placeholders are filled; the wording goes through `Texts`, which the application fills from its
// catalogue (the defaults are the English sources).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "extract/extract.h"
#include "extractq/extract_job.h"

namespace extractq {

struct Texts {
  std::function<std::string(std::string_view source)> translate;
  // The plural form for `n` with `{n}` filled in.
  // Given the English forms, the count's form in the language, translated, with `{n}` filled in.
  std::function<std::string(std::uint64_t n, std::string_view one, std::string_view other)> plural;
  std::function<std::string(std::uint64_t bytes)> format_size;
  // The system's error in the wording the user sees.
  std::function<std::string(const std::error_code& error)> system_error;
};

// English, sizes by the program's number texts.
[[nodiscard]] Texts english_texts();
// The program's: the current UI language's translations and plural rules, sizes in its number
// format, and system errors in their wording without the error number.
[[nodiscard]] Texts app_texts();

// "Couldn't extract {name}: {why}".
[[nodiscard]] std::string failure_text(std::string_view archive_name, const extract::ExtractError& error,
                                       const Texts& texts);
// The lines after a successful extraction, in order: files and folder, entries left out, numbered
// names, the trash.
[[nodiscard]] std::vector<std::string> summary_lines(const extract::ExtractOutcome& outcome, TrashResult trash,
                                                     const Texts& texts);

}  // namespace extractq
