/*
 * Translates a queue's name only if the store recognises it as a starting one.
 */
#include "app/queues/queue_names.h"

#include "store/list_records.h"
#include "texts/ui_language.h"

namespace app {

std::string shown_queue_name(std::string_view name) {
  return std::string(store::is_starting_queue_name(name) ? i18n::tr(name) : name);
}

}  // namespace app
