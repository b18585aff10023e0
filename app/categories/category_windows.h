#pragma once
// The App's side of the category windows: the commands that open the category editor and the
// question before a category is deleted, and what an accepted editor or deletion does to the
// settings, the list and its view. UI thread.

#include "app/app.h"
#include "app/categories/category_form.h"

namespace app {

// Add category: opens the editor with an empty form unless it is open already.
void open_add_category(App& app);
// Category properties: the editor with the category's form, replacing an open one.
void open_category_properties(App& app, const settings::Category& category);
// Delete category: the question before it goes (never for General and Torrents).
void ask_delete_category(App& app, const settings::Category& category);
// Asks before the five editable built-in categories are brought back as shipped.
void ask_restore_categories(App& app);

// The editor's accepted form applied; the changed or made category, also chosen in the
// file-information window when the editor was opened from it.
settings::Category accept_category_form(App& app, const categories::CategoryForm& form);
// The deletion confirmed: with `remove` the category's downloads that do not run leave the list
// (their files stay); the category goes and its other downloads move to General. A view of the
// category becomes the whole list.
void delete_category_confirmed(App& app, const settings::Category& category, bool remove);

}  // namespace app
