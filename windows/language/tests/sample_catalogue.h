#pragma once
// A catalogue offering a spread of languages in many scripts, with the chooser's texts in Arabic
// and Japanese. A test file that reads it declares its samples (fixture::SampleLanguages):
//   const fixture::SampleLanguages kChooserSamples(langtest::sample_languages());
#include <string_view>
#include <vector>

#include "testing/window_test.h"

namespace langtest {

inline constexpr std::string_view kArabic =
    "@id\tlanguage.name\tالعربية\n"
    "\tLanguage\tاللغة\n"
    "\tChoose a language\tاختر لغة\n"
    "\tChoose the language Zaro Download shows its windows in:\tاختر اللغة التي يعرض بها زارو نوافذه:\n"
    "\tSearch:\tبحث:\n"
    "\tNo language matches.\tلا توجد لغة مطابقة.\n"
    "\tSystem language ({language})\tلغة النظام ({language})\n"
    "\tOK\tموافق\n"
    "\tCancel\tإلغاء\n";
inline constexpr std::string_view kJapanese =
    "@id\tlanguage.name\t日本語\n"
    "\tLanguage\t言語\n"
    "\tChoose a language\t言語の選択\n"
    "\tChoose the language Zaro Download shows its windows in:\tZaro Download のウィンドウに使う言語を選んでください:\n"
    "\tSearch:\t検索:\n"
    "\tNo language matches.\t一致する言語はありません。\n"
    "\tSystem language ({language})\tシステムの言語 ({language})\n"
    "\tOK\tOK\n"
    "\tCancel\tキャンセル\n";

// Offered besides English: 18 languages, so the list needs its scroll bar.
inline std::vector<fixture::SampleLanguage> sample_languages() {
  std::vector<fixture::SampleLanguage> out{{"ar", kArabic}, {"ja", kJapanese}};
  for (const char* tag : {"de", "fr", "eu", "bn", "es", "es-MX", "pt-BR", "fil", "ru", "el", "he", "hi", "th", "ko",
                          "zh-Hans", "uk"}) {
    out.push_back({tag, {}});
  }
  return out;
}

}  // namespace langtest
