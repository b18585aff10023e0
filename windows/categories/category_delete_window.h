#pragma once
// The question before a category is deleted ("Delete category"): whether its downloads move to
// General or leave the list, with Delete and Cancel. The body draws one frame and answers; the
// window shows App::category_delete and carries out a confirmed deletion. UI thread.
#include <cstdint>
#include <string>
#include <string_view>

#include "app/app.h"
#include "ui/dialog/dialog_runner.h"

namespace categories {

enum class DeleteAnswer : std::uint8_t { open = 0, remove_category = 1, cancel = 2 };

// The translated question naming the category.
[[nodiscard]] std::string delete_question(const settings::Category& category);

// The body, 500 points wide; `grown` is the height the window was sized with in this frame, and
// the height the question needs is kept under ("grow", `key`). `remove` follows the two choices.
DeleteAnswer delete_category_body(dialog::BodyContext& b, std::string_view question, std::string_view key, float grown,
                                  bool& remove);

// The main window's dialog pass: shows the App's question and deletes the category on Delete.
void run_delete_category_window(app::App& app);

}  // namespace categories
