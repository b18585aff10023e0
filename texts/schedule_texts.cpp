#include "texts/schedule_texts.h"

#include <string_view>

#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"

namespace {

// Every `{name}` of the template replaced by `value` as it is (the callers isolate their values).
std::string replace_all(std::string text, std::string_view name, std::string_view value) {
  for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
    text.replace(at, name.size(), value);
  }
  return text;
}

}  // namespace

namespace scheduler {

std::string numbered_queue_name(std::uint64_t n) {
  return intl::fill_placeholders(i18n::tr("Queue # {n}"), {{"n", i18n::format_integer(n)}});
}

}  // namespace scheduler

namespace wake {

std::string wake_note_text(const regional::DateTime& when) {
  const regional::Choice choice = regional::current();
  // The isolates stay in every language: the note is shown beside right-to-left texts too.
  const std::string date = intl::isolate_ltr(regional::format_date(choice, when.date));
  const std::string time =
      intl::isolate_ltr(regional::format_time(when.hour, when.minute, when.second, choice.clock24));
  return replace_all(
      replace_all(std::string(i18n::tr("The computer will be woken on {date} at {time}")), "{date}", date), "{time}",
      time);
}

}  // namespace wake
