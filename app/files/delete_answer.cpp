/*
 * Settles the pending delete question; with none pending, a confirmation does nothing.
 */
#include "app/files/delete_answer.h"
#include "app/slots/window_slots.h"

#include "app/files/removal.h"

namespace app {

void confirm_deletion(App& app, bool with_files, bool dont_show) {
  if (!app.slots->delete_confirm) return;
  const DeleteConfirm asked = std::move(*app.slots->delete_confirm);
  // Moving the value out leaves the optional engaged, so this reset is what ends the question.
  app.slots->delete_confirm.reset();
  delete_downloads(app, asked.ids, with_files);
  if (asked.plain_remove) app.settings.delete_files_too = with_files;
  if (dont_show) app.settings.confirm_delete = false;
  app.dirty = true;
}

void decline_deletion(App& app) { app.slots->delete_confirm.reset(); }

}  // namespace app
