// The page of archives and the link grabber: extraction of finished archives, where their
// contents go, whether 7-Zip is there for the kinds that need it, and the grabber's look-up and
// hiding of web pages.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "texts/ui_language.h"
#include "i18n/placeholders.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/paint/primitives.h"
#include "ui/theme/current_theme.h"
#include "windows/dialogs/body_parts.h"
#include "windows/options/option_page_bodies.h"
#include "windows/optparts/page_parts.h"

namespace options {
namespace {

// The index is the value stored in extract_subfolder, so a new order here would change the meaning
// of settings already saved.
constexpr std::array<std::string_view, 3> kInto{
    "Into a folder named after it, when it holds several things",
    "Always into a folder named after it",
    "Straight into the archive's folder",
};

// Wrapped at 400 in 13 pt lines, in a role's colour; `names` read left to right in any language.
void note(dialog::BodyContext& b, float y, std::string_view english, theme::Role role,
          std::initializer_list<std::string_view> names = {}) {
  // The names are isolated after translation, since they have to be found in the text that is
  // really shown. The string must stay alive to the end, because the view on the next line points
  // into it.
  const std::string kept = intl::isolate_names(i18n::tr(english), names);
  const std::string_view shown = kept;
  // The plain text role goes to the shared wrapping painter. The other roles are painted here line
  // by line in their own colour, broken where the text itself holds a newline.
  if (role == theme::Role::text) {
    (void)dialogs::paint_wrapped_lines(b, 30, y, shown, 400);
    return;
  }
  float line_y = y;
  std::size_t start = 0;
  // The comparison includes the end, so an empty text still paints one empty line and a text
  // ending in a newline paints an empty last one.
  while (start <= shown.size()) {
    // find gives npos on the last line, and the minimum turns that into the text's length. For
    // "ab\ncd" the ends are 2 and 5; start becomes 3, then 6, which is past the length of 5 and
    // ends the loop.
    const std::size_t end = std::min(shown.find('\n', start), shown.size());
    b.text.paint(b.painter.list, b.at_x(30), b.at_y(line_y), shown.substr(start, end - start),
                 theme::current_palette()[role], b.right_to_left);
    line_y += 13;
    start = end + 1;
  }
}

// Shows the path of the program when there is one, else a line in the error colour saying what is
// missing.
void seven_zip_line(dialog::BodyContext& b, const std::optional<std::filesystem::path>& program) {
  if (program) {
    const std::string path = intl::isolate_ltr(program->string());
    // The path is filled in after the names are isolated, so a path that itself contains "7-Zip"
    // is not isolated a second time inside.
    dialogs::paint_line(b, 30, 272,
                        intl::fill_placeholders(
                            intl::isolate_names(i18n::tr("7z and RAR archives are extracted by 7-Zip ({path})."), {"7-Zip"}),
                            {{"path", path}}));
    return;
  }
  const std::string missing =
      intl::isolate_names(i18n::tr("7z and RAR archives need 7-Zip (https://www.7-zip.org), which isn't installed."),
                          {"7-Zip", "https://www.7-zip.org"});
  dialogs::record_text(b.text.paint(b.painter.list, b.at_x(30), b.at_y(272), missing, paint::error_color(), b.right_to_left),
                       missing);
}

}  // namespace

void archives_page(PageContext& page) {
  dialog::BodyContext& b = page.body;
  settings::Settings& s = page.form.working;
  page_header_ending(b, 21, "Archives and Link grabber", 406, 61, 406);
  group_frame(b, 16, 92, 392, 196, "Archives");
  page_check(b, 30, 110, s.extract_auto, "Extract archives when their download completes");
  page_check(b, 30, 134, s.extract_delete, "Then move the archives to the Recycle Bin");
  page_text(b, 30, 174, "What an archive holds goes:");
  // Both lists are filled in the same pass, so an index means the same choice in the translated
  // and the English one.
  std::vector<std::string> items, english;
  for (const std::string_view entry : kInto) {
    items.emplace_back(i18n::tr(entry));
    english.emplace_back(entry);
  }
  // A stored value above 2 is shown as the last choice: 7 appears as "Straight into the archive's
  // folder". The setting itself is rewritten only when the user picks another entry.
  const std::size_t shown = std::min<std::size_t>(s.extract_subfolder, 2);
  const winui::ComboResult picked = winui::combo_box(b.text, {b.at_x(30), b.at_y(181), b.at_x(394), b.at_y(202)}, items,
                                                     shown, true, "opt-extract-into", b.scale, english);
  if (picked.changed) s.extract_subfolder = static_cast<std::uint8_t>(picked.selected);
  note(b, 226,
       "ZIP, 7Z, RAR, TAR, GZ and XZ; a split archive (.part1.rar, .7z.001) once\n"
       "every volume is in. A file there already is kept: the new one is numbered.",
       theme::Role::text, {".part1.rar", ".7z.001"});
  seven_zip_line(b, page.form.seven_zip);
  group_frame(b, 16, 300, 392, 100, "Link grabber");
  page_check(b, 30, 318, s.grabber_check, "Look links up when they arrive (name, size, online)");
  page_check(b, 30, 342, s.grabber_hide_pages, "Hide web pages");
  note(b, 380,
       "Tasks \u2192 Link grabber, or the browser's \"Download all links\": a split\n"
       "archive's volumes are one package, the other links of a page another.",
       theme::Role::text_disabled);
}

}  // namespace options
