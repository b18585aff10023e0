#pragma once
// The captions the controls bring themselves ("&Copy", "Select &all", ...): English in the code,
// shown in the UI language: through the translator set here, else the UI language's catalogue
// (text::set_ui_language). UI thread.
#include <functional>
#include <string>
#include <string_view>

namespace winui {

using Translator = std::function<std::string(std::string_view english)>;
void set_control_translator(Translator translate);
[[nodiscard]] std::string control_text(std::string_view english);

}  // namespace winui
