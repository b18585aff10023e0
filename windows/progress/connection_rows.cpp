/*
 * Turns the engine's connection list into display rows and each connection's state into a
 * translated phrase. connection_rows orders the connections, formats number and size, and calls
 * connection_state_text for the last cell. No state is kept between calls, but the wording depends
 * on the current interface language.
 */
#include "windows/progress/connection_rows.h"
#include "errors/error_texts.h"

#include <algorithm>
#include <string>
#include <variant>

#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "engine/download.h"
#include "engine/download_error.h"
#include "i18n/placeholders.h"

namespace progress {
namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};

std::string with_error(std::string_view english, const download::DownloadError& error) {
  return intl::fill_placeholders(i18n::tr(english), {{"error", errors::user_error_text(error)}});
}

}  // namespace

std::string connection_state_text(const download::ConnectionState& state) {
  using S = download::ConnectionState;
  // Each alternative has its own handler and there is no catch-all, so a new state needs a handler
  // here before this compiles.
  return std::visit(
      Overload{
          [](const S::Connecting&) { return std::string(i18n::tr("Connecting...")); },
          [](const S::Receiving&) { return std::string(i18n::tr("Receiving data...")); },
          [](const S::Retrying& r) { return with_error("Retrying: {error}", r.error); },
          [](const S::Idle&) { return std::string(); },
          [](const S::Failed& f) { return with_error("Error: {error}", f.error); },
          [](const S::Limited& l) {
            // The count picks the plural form; the host goes in afterwards, isolated so that it
            // still reads left to right inside a right-to-left sentence.
            const std::string text = i18n::catalogue().translate_plural(
                i18n::current_language(), l.count, "{host} allows {n} connection", "{host} allows {n} connections");
            return intl::fill_placeholders(text, {{"host", intl::isolate_ltr(l.host)}});
          },
      },
      state.value);
}

std::vector<Row> connection_rows(std::span<const download::ConnectionInfo> connections) {
  // Pointers into the caller's span, so sorting moves no connection data; they are not used after
  // the call returns.
  std::vector<const download::ConnectionInfo*> sorted;
  for (const auto& c : connections) sorted.push_back(&c);
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->number < b->number; });
  std::vector<Row> rows;
  // The number is widened before 1 is added, so the largest 32-bit value would not wrap to 0.
  for (const auto* c : sorted)
    rows.push_back({i18n::format_integer(std::uint64_t{c->number} + 1), i18n::format_size_precise(c->received),
                    progress::connection_state_text(c->state)});
  return rows;
}

}  // namespace progress
