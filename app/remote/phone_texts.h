#pragma once
// The phone page's texts in the phone's language, from the program's catalogue. Any thread.

#include <string_view>

#include "remote/page_texts.h"

namespace app {

// `languages`: the browser's list ("pt-BR,pt;q=0.8,en"); the first tag the catalogue serves
// decides, else the program's current language.
[[nodiscard]] remote::PageTexts phone_page_texts(std::string_view languages);

}  // namespace app
