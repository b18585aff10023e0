/*
 * Draws the group and applies each answer to the form's working settings within the same pass.
 * `s.video_cookies` holds the choice: empty is Off, otherwise it is a browser's key, and the
 * controls and the note at the bottom follow it. `form.cookie_browser` keeps the list position
 * separately, so turning the group off and on again brings back the same browser. The radios must
 * come first, because what they change decides how the list, the profile box and the folder button
 * are drawn.
 */
#include "windows/optpages/video_cookies_group.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "texts/ui_language.h"
#include "app/video/lookup_failure.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/combo_box.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/edit_geometry.h"
#include "ui/paint/full_text.h"
#include "ui/theme/current_theme.h"
#include "windows/dialogs/body_parts.h"
#include "windows/optparts/page_parts.h"
#include "windows/pickers/file_picker.h"

namespace optpages {
namespace {

constexpr std::string_view kProfilePicker = "options-cookie-profile";
constexpr std::string_view kRadioTip =
    "yt-dlp signs in to video sites with this browser's cookies, read from its files on this computer only. Used "
    "when the browser's extension didn't pass the page's own: a pasted address, a playlist.";
constexpr std::string_view kProfileTip =
    "A profile's name or its folder. Empty: the profile used last. For a browser built on Chromium that isn't "
    "listed (Helium, Thorium...), choose Chromium and its profile's folder.";
constexpr std::string_view kFolderTitle = "Choose the profile's folder";

widgets::RectF cookie_rect(dialog::BodyContext& b, float x0, float y0, float x1, float y1) {
  return {b.at_x(x0), b.at_y(y0), b.at_x(x1), b.at_y(y1)};
}

}  // namespace

void video_cookies_group(options::PageContext& page) {
  dialog::BodyContext& b = page.body;
  app::OptionsForm& form = page.form;
  settings::Settings& s = form.working;
  const std::vector<std::string>& keys = form.cookie_browsers;
  const theme::ThemePalette& pal = theme::current_palette();

  options::group_frame(b, 16, 270, 392, 130, "Cookies for video sites");
  bool on = !s.video_cookies.empty();
  const bool listed = !keys.empty();
  // A remembered position past the end falls on the last browser: with 3 keys, 5 becomes 2.
  // Without keys `size() - 1` would wrap round, so k is 0 then, and `keys[k]` may be read only
  // behind `listed`.
  const std::size_t k = listed ? std::min(form.cookie_browser, keys.size() - 1) : 0;

  const std::array<winui::ControlResponse, 2> radios{
      winui::radio_button(b.text, b.at_x(30), b.at_y(288), !on, true, std::nullopt, "Off"),
      winui::radio_button(b.text, b.at_x(30), b.at_y(314), on, listed, b.at_x(199), "From browser:")};
  if (std::ranges::any_of(radios, [](const winui::ControlResponse& r) { return r.hovered; }))
    paint::show_tooltip(i18n::tr(kRadioTip));
  std::optional<std::size_t> chosen = winui::move_focus_in_group(radios);
  // A click overrides what the focus move chose. When neither chose, the setting is left alone, so
  // a stored browser that is not in the list survives the page being shown.
  if (radios[0].clicked) chosen = 0;
  if (radios[1].clicked) chosen = 1;
  if (chosen == 0) s.video_cookies.clear();
  if (chosen == 1 && listed) s.video_cookies = keys[k];
  // Read again, since the radios may just have changed the setting; otherwise the controls below
  // would lag a frame behind.
  on = !s.video_cookies.empty();

  // The list: each browser's name, translated like the list's other items (a name without a
  // translation shows as it is).
  std::vector<std::string> names, english;
  // Both lists are filled in the order of `keys`, so an index picked from the names is also an
  // index into the keys.
  for (const std::string& key : keys) {
    english.emplace_back(videodlg::browser_name(key));
    names.emplace_back(i18n::tr(english.back()));
  }
  const winui::ComboResult picked =
      winui::combo_box(b.text, cookie_rect(b, 200, 311, 392, 332), names, k, on, "opt-cookie-browser", b.scale, english);
  dialogs::name_last_control(winui::caption_name(i18n::tr("From browser:")));
  // The bound also covers an empty list, where no index is valid.
  if (picked.changed && picked.selected < keys.size()) {
    form.cookie_browser = picked.selected;
    s.video_cookies = keys[picked.selected];
  }

  const std::string_view profile_label = i18n::tr("Profile (optional):");
  // The label ends at x 193, just before the edit box, and grows leftwards to x 30 at most; past
  // that it is cut, and only then does hovering need to show the whole text.
  const paint::Label label = paint::label_elided_at(b.painter, b.text, b.at_x(193), b.at_y(354), profile_label,
                                                    pal[on ? theme::Role::text : theme::Role::text_disabled], b.at_x(30));
  dialogs::record_text(label.rect, profile_label);
  if (label.cut)
    paint::hover_full_text({label.rect.left, label.rect.top, label.rect.right, label.rect.bottom},
                           paint::full_text_id({"cookie-profile"}), profile_label);
  const winui::EditResponse profile = winui::edit_box(cookie_rect(b, 200, 338, 360, 361), s.video_cookies_profile, on, false, false);
  dialogs::name_last_control(winui::caption_name(profile_label));
  if (profile.hovered) paint::show_tooltip(i18n::tr(kProfileTip));

  const std::string_view folder_title = i18n::tr(kFolderTitle);
  const winui::ButtonResponse browse =
      winui::button(b.text, cookie_rect(b, 365, 339, 392, 360), "...", on ? winui::ButtonKind::normal : winui::ButtonKind::disabled, b.scale);
  dialogs::name_last_control(folder_title);
  if (browse.hovered) paint::show_tooltip(folder_title);
  if (browse.clicked && on) {
    winui::PickRequest request{.kind = winui::PickKind::Folder, .title = std::string(folder_title)};
    // The profile may be a bare name instead of a folder, and a name gives the picker nowhere to
    // start. Only a path beginning with '/' is passed on.
    if (!s.video_cookies_profile.empty() && s.video_cookies_profile.front() == '/') request.start_folder = s.video_cookies_profile;
    winui::pick_file_async(kProfilePicker, std::move(request));
  }
  // The picker runs asynchronously, so its answer is asked for on each pass under the id it was
  // opened with. The outer optional tells whether an answer has come, the inner one whether it
  // holds a folder; without a folder the typed profile stays.
  if (const auto folder = winui::take_picked_file(kProfilePicker); folder && *folder) s.video_cookies_profile = (*folder)->string();

  // Chromium-built browsers may keep their cookies locked where Firefox does not.
  const bool locked_warning = on && s.video_cookies != "safari" && s.video_cookies != "firefox";
  // The warning goes to each key but the two named above, so a newly supported browser gets it
  // unless it is added there. Both notes take the same place, one replacing the other.
  if (locked_warning)
    options::page_wrapped(b, 30, 380, 400, 13, i18n::tr("Chrome, Edge and Brave need the desktop's keyring unlocked to read their cookies. Firefox works."),
                          pal[theme::Role::error]);
  else
    options::page_wrapped(b, 30, 380, 400, 13, i18n::tr("Read on this computer only, and sent only to the video's site."),
                          pal[theme::Role::text_disabled]);
}

}  // namespace optpages
