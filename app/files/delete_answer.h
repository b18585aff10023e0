#pragma once
// The answer to the question before downloads leave the list (`App::delete_confirm`). UI thread.

#include "app/app.h"

namespace app {

// Yes: the downloads leave the list, with their files when `with_files`; after a plain Remove the
// choice becomes the delete_files_too setting, "Don't show this dialog again" turns confirm_delete
// off, and the list is saved. The question is dropped.
void confirm_deletion(App& app, bool with_files, bool dont_show);

// No, or the window closed: the question is dropped and nothing else changes.
void decline_deletion(App& app);

}  // namespace app
