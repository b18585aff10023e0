#pragma once
// The texts of the phone page in one language, as GET /api/texts answers them. The application
// builds them from its catalogue (the service holds only the provider).

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace remote {

struct PageTexts {
  std::string lang = "en";
  bool rtl = false;
  std::map<std::string, std::string> texts;  // English text (units: "unit:" + text) to shown text
};

// Given the browser's language list ("pt-BR,pt;q=0.8,en"); called on a runtime thread.
using TextsProvider = std::function<PageTexts(std::string_view languages)>;

// {"lang":..,"rtl":..,"texts":{..}} compact, keys of "texts" in byte order.
[[nodiscard]] std::string page_texts_json(const PageTexts& texts);

}  // namespace remote
