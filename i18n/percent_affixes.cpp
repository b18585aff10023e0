// The percent signs and their spacing where the locale's own pattern differs from a plain "%"
// after the number.
#include <algorithm>
#include <array>

#include "i18n/number_format.h"

namespace intl {
namespace {

// Each macro is a complete string literal, so it joins the literals beside it in the table, and
// its last hex escape can't run on into the character that follows.
#define NBSP "\xC2\xA0"
#define NNBSP "\xE2\x80\xAF"
#define LRM "\xE2\x80\x8E"
#define ARABIC_PERCENT "\xD9\xAA"
#define ALM "\xD8\x9C"

// One spelling of the percent sign for one kind of digits. A tag may stand once for each kind:
// "dz" has a row for Latin digits and another for its own.
struct Group {
  bool latin;
  std::string_view prefix;
  std::string_view suffix;
  std::string_view tags;  // space-separated
};

// A regional tag is listed where it departs from its language: "de" has a no-break space before
// the sign, "de-CH" has none. Without its own entry "de-CH" would be cut to "de" and gain the
// space.
constexpr Group kGroups[] = {
    {true, "", NBSP "%",
     "bas be br bua ca ce cs cv da de dsb dua dz en-AT en-DE en-DK en-FI en-NO en-SE es fi fo fr gl gsw hr hsb ht "
     "kl ksh lb lt mk nb nds nn no qu rn ro ru se sk sl smn sv tk tt zgh"},
    {true, "", "%",
     "de-CH de-LI es-419 es-AR es-BO es-BR es-BZ es-CL es-CO es-CR es-CU es-DO es-EC es-GT es-HN es-MX es-NI es-PA "
     "es-PE es-PR es-PY es-SV es-US es-UY es-VE fr-CH ku-Arab"},
    {true, "%", "", "ku tr"},
    {true, "%" NBSP, "", "blo eu"},
    {true, "", NNBSP "%", "oc"},
    {true, "", LRM "%" LRM, "ar"},
    {true, "", ARABIC_PERCENT, "ar-SA ar-SO bgn"},
    {false, "", ARABIC_PERCENT ALM,
     "ar ar-BH ar-DJ ar-EG ar-ER ar-IL ar-IQ ar-JO ar-KM ar-KW ar-LB ar-MR ar-OM ar-PS ar-QA ar-SA ar-SD ar-SO ar-SS "
     "ar-SY ar-TD ar-YE sd sdh"},
    {false, "", ARABIC_PERCENT, "az-Arab bgn fa ks lrc mzn pa-Arab ps uz-Arab"},
    {false, "", NBSP ARABIC_PERCENT, "ckb"},
    {false, "", NBSP "%", "dz"},
};

bool same_ascii_case_blind(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto low = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return low(x) == low(y);
         });
}

const Group* find_row(std::string_view tag, bool latin) {
  for (const Group& g : kGroups) {
    if (g.latin != latin) continue;
    std::size_t start = 0;
    while (start < g.tags.size()) {
      // No space follows the last tag, so find gives npos there and the minimum turns it into the
      // end of the list.
      const std::size_t end = std::min(g.tags.find(' ', start), g.tags.size());
      if (same_ascii_case_blind(g.tags.substr(start, end - start), tag)) return &g;
      start = end + 1;
    }
  }
  return nullptr;
}

}  // namespace

// "de-AT-u-nu-latn" with Latin digits loses "latn", "nu", "u" and "AT" in turn and matches at
// "de". "en-US" ends at "en", which has no row, and gets the plain sign.
PercentAffixes percent_affixes_for(std::string_view tag, bool latin_digits) {
  while (true) {
    if (const Group* g = find_row(tag, latin_digits)) return {g->prefix, g->suffix};
    const std::size_t dash = tag.rfind('-');
    if (dash == std::string_view::npos) return {"", "%"};
    tag = tag.substr(0, dash);
  }
}

}  // namespace intl
