/*
 * Draws the social media window and acts on its verdict. The address drives everything: the site
 * found for it picks the card, the status line and the notice, and decides whether Analyze can
 * run. A finished analysis fills the details and the format rows, and a picture fetched apart from
 * it fills the preview box. Each pass takes in finished background work before the dialog is
 * shown, and the body starts new work or returns a verdict. A verdict that ends the window is
 * carried out while the state still exists, and the slot is emptied last.
 */
#include "windows/video/social_window.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <optional>
#include <span>
#include <utility>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/slots/window_slots.h"
#include "process/process_values.h"
#include "texts/number_texts.h"
#include "texts/status_text.h"
#include "texts/ui_language.h"
#include "app/list/list_ops.h"
#include "app/list/row_texts.h"
#include "core/white_space.h"
#include "i18n/placeholders.h"
#include "tools/video/choices.h"
#include "ui/controls/button.h"
#include "ui/widgets/node_windows.h"
#include "ui/paint/primitives.h"
#include "ui/widgets/ui_state.h"
#include "ui/controls/control_sense.h"
#include "ui/controls/context_menus.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/edit_focus.h"
#include "ui/dialog/body_helpers.h"
#include "ui/paint/full_text.h"
#include "ui/paint/image_loader.h"
#include "ui/text/style_shapers.h"
#include "ui/text/word_wrap.h"
#include "core/log.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/access_nodes.h"
#include "ui/widgets/keyboard.h"
#include "ui/widgets/mirror.h"
#include "ui/window/clipboard_reader.h"
#include "ui/window/window_shell.h"
#include "windows/dialogs/body_parts.h"
#include "windows/dialogs/dialog_request.h"
#include "windows/video/button_widths.h"

namespace social {
namespace {

using theme::Role;
using widgets::RectF;
using winui::ButtonKind;

constexpr std::string_view kId = "social-media";
constexpr float kWidth = 820, kHeight = 620;
// Nine rows of 24 points from 304 end at 518, which leaves room above the site's notice, whose
// first line is at 548.
constexpr std::size_t kRowsShown = 9;
constexpr float kTitlePoints = 15;  // the video's title stands out above its details

palette::Colour colour(Role role) { return theme::current_palette()[role]; }

// A filled or outlined rounded rectangle, mirrored in a right-to-left span.
void box(dialog::BodyContext& b, const RectF& r, palette::Colour c, float rounding, std::optional<float> stroke = {}) {
  // Mirrored here, so callers pass left-to-right rectangles; one that is already mirrored would be
  // flipped back.
  const RectF m = widgets::mirror_rect(r);
  if (stroke) {
    b.painter.list->AddRect(ImVec2(m.min_x, m.min_y), ImVec2(m.max_x, m.max_y), palette::straight_rgba(c), b.pt(rounding),
                            ImDrawFlags_None, b.pt(*stroke));
  } else {
    b.painter.list->AddRectFilled(ImVec2(m.min_x, m.min_y), ImVec2(m.max_x, m.max_y), palette::straight_rgba(c),
                                  b.pt(rounding));
  }
}

// A line at its text point in `font`, recorded as a text node of the window; `shown`, when given,
// is what is painted for `text`.
void line_in(dialog::BodyContext& b, text::TextPainter& font, float x, float y, std::string_view text, palette::Colour c,
             std::optional<std::string_view> shown = std::nullopt) {
  // What is painted may carry direction marks that the plain text does not have, so both are
  // handed on to the recorded node.
  const std::string_view painted = shown.value_or(text);
  dialogs::record_text(font.paint(b.painter.list, b.at_x(x), b.at_y(y), painted, c, b.right_to_left), text, false,
                       painted);
}

// A line at its text point in the window's font.
void line(dialog::BodyContext& b, float x, float y, std::string_view text, palette::Colour c,
          std::optional<std::string_view> shown = std::nullopt) {
  line_in(b, b.text, x, y, text, c, shown);
}

// A line ending at `right`.
void line_right(dialog::BodyContext& b, float right, float y, std::string_view text, palette::Colour c) {
  // The width is brought from pixels to points before it is subtracted: a text 60 points wide that
  // ends at 796 starts at 736.
  const float width = b.text.width(text) / b.scale;
  line(b, right - width, y, text, c);
}

// The site's mark: a rounded square in its colour with its initial in white, `size` points high.
void site_mark(dialog::BodyContext& b, const videodlg::SiteNotice& site, float cx, float cy, float size) {
  const palette::Colour brand = palette::Colour::rgb(site.color[0], site.color[1], site.color[2]);
  box(b, rect_at(b, cx - size / 2, cy - size / 2, cx + size / 2, cy + size / 2), brand, size / 5);
  // Takes the first byte, so a site's name has to begin with a single-byte letter.
  const std::string initial(site.name.substr(0, 1));
  // Centred by its measured width; the 4 points added to the centre's height bring the text point
  // down so that the letter sits in the middle of the square.
  const float width = b.text.width(initial) / b.scale;
  b.text.paint(b.painter.list, b.at_x(cx - width / 2), b.at_y(cy + 4), initial, palette::Colour::rgb(255, 255, 255),
               b.right_to_left);
}

float button_width(const dialog::BodyContext& b, std::string_view english, float minimum, float maximum) {
  const float caption = b.text.width(winui::shown_caption(i18n::tr(english)).text) / b.scale;
  // 16 points of room around the caption, then held to the bounds: with 96 to 150, a caption of 70
  // gives 86 and is raised to 96, and one of 100 gives 116.
  return std::clamp(caption + 16, minimum, maximum);
}

// The site cards, the one of the link's site outlined.
void site_cards(dialog::BodyContext& b, const videodlg::SiteNotice* site) {
  const auto& rows = videodlg::site_notices();
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const videodlg::SiteNotice& row = rows[i];
    // Cards are 188 wide with 8 between them, so they start at 16, 212, 408 and so on.
    const float x0 = 16 + 196 * static_cast<float>(i);
    // Compares addresses, not names: `site` has to point into this same table, and a copy of a row
    // would not be outlined.
    const bool detected = site == &row;
    box(b, rect_at(b, x0, 10, x0 + 188, 64), colour(Role::tab_page), 4);
    box(b, rect_at(b, x0, 10, x0 + 3, 64), palette::Colour::rgb(row.color[0], row.color[1], row.color[2]), 2);
    // Drawn after the fill and the colour stripe, so the outline lies on top of both.
    if (detected) box(b, rect_at(b, x0, 10, x0 + 188, 64), colour(Role::accent), 4, 1.5f);
    site_mark(b, row, x0 + 31, 37, 22);
    line(b, x0 + 60, 33, row.name, colour(Role::text));
    line(b, x0 + 60, 50, i18n::tr(detected ? "Detected" : "Supported"), colour(detected ? Role::accent : Role::text_disabled));
  }
}

// The clipboard read the Paste button started, kept between frames.
window::ClipboardReadRef& paste_read() {
  // A static, because the read finishes in a later frame than the click that started it. Empty
  // means no read is under way.
  static window::ClipboardReadRef read;
  return read;
}

std::string choice_text(const video::FormatChoice& c) {
  // The mark and its two spaces are part of the text that is cut, so they use up some of the 56.
  return cut_text(std::string(video::is_audio_choice(c) ? "\u266A" : "\u25B6") + "  " + c.label, 56);
}

// The format rows: the first nine choices, the chosen one outlined; a click or a press of a row's
// node chooses it.
void format_rows(dialog::BodyContext& b, SocialWindow& w) {
  // Without an analysis there are no rows and no tab stop either.
  if (!w.analysis) return;
  const auto& choices = w.analysis->choices;
  // Choices past the ninth are not drawn and cannot be reached from here; the button that opens
  // the other window stays available.
  const std::size_t count = std::min(choices.size(), kRowsShown);
  std::optional<std::size_t> clicked;
  ImGuiWindow* window = ImGui::GetCurrentWindow();
  // The list is one tab stop, between Analyze and Download: while it has the keyboard, Up and Down,
  // Home and End choose the row, as in the video window's list; a click on a row gives it the
  // keyboard. Without it only the first row could be downloaded from the keyboard.
  const RectF all = widgets::mirror_rect(rect_at(b, 16, 304, 516, 304 + 24 * static_cast<float>(count) - 2));
  // Space is kept from counting as a click on the list. The control covers all rows as one
  // rectangle, while each row below tests the pointer for itself.
  const winui::ControlResponse list =
      winui::sense_control(all, winui::control_id("social-formats", std::string_view("list")), {.space_clicks = false});
  (void)winui::widget_info_label(widgets::NodeRole::table, i18n::tr("Quality and format"), true);
  // The table's node is marked focused by hand from the control's own state; it can be absent, so
  // both lookups are tested.
  if (widgets::NodeTable* table = widgets::current_nodes()) {
    if (widgets::Node* node = table->recorded(list.id)) node->focused = list.focused;
  }
  // An empty list has to be left out: count - 1 on zero would wrap to a huge row.
  if (list.focused && count > 0) {
    // The stored row may lie past the rows shown: 12 with nine rows starts from 8.
    std::size_t row = std::min(w.format_row, count - 1);
    for (widgets::KeyPress& press : widgets::current_input().presses) {
      // A key already used by another control, or pressed with Alt or Ctrl, is not the list's.
      if (press.consumed || press.mods.alt || press.mods.ctrl) continue;
      const std::size_t before = row;
      switch (press.key) {
        // The ends stop the move and do not wrap round. All presses of the frame are applied in
        // turn, so two Downs from row 0 give row 2.
        case widgets::Key::up: row = row > 0 ? row - 1 : 0; break;
        case widgets::Key::down: row = std::min(row + 1, count - 1); break;
        case widgets::Key::home: row = 0; break;
        case widgets::Key::end: row = count - 1; break;
        // Skips the line that consumes the press, so keys the list does not use stay free for the
        // rest of the window.
        default: continue;
      }
      press.consumed = true;
      // A repaint is asked for only when the row really moved; Up on the first row costs none.
      if (row != before) window::repaint_after(std::chrono::milliseconds(0));
    }
    // Written back even without a key press, which brings a row past the end into range.
    w.format_row = row;
  }
  for (std::size_t r = 0; r < count; ++r) {
    const float top = 304 + 24 * static_cast<float>(r);
    const RectF row = rect_at(b, 16, top, 516, top + 22);
    // The fill comes first and the outline over it; the row's text is painted further down, on top
    // of both.
    if (r == w.format_row) {
      box(b, row, colour(Role::tab_page), 2);
      box(b, row, colour(Role::accent), 2, 1.0f);
    }
    // The pointer and the item are in screen positions, so they need the mirrored rectangle; `box`
    // mirrors the plain one itself.
    const RectF m = widgets::mirror_rect(row);
    const ImGuiID id = window->GetID(("social-format:" + std::to_string(r)).c_str());
    // The item has to be added before the two access calls below, which describe it, and its id is
    // the one a requested press is asked for.
    ImGui::ItemAdd(ImRect(ImVec2(m.min_x, m.min_y), ImVec2(m.max_x, m.max_y)), id);
    const std::string text = choice_text(choices[r]);
    const std::string size =
        choices[r].size ? i18n::format_size_spaced(*choices[r].size) : std::string();
    (void)winui::widget_info_label(widgets::NodeRole::list_option, size.empty() ? text : text + ", " + size, true);
    (void)winui::access_node_values(id, r == w.format_row, static_cast<unsigned>(r), static_cast<unsigned>(count));
    const ImVec2 mouse = ImGui::GetIO().MousePos;
    // The far edges are left out, so a point belongs to one row at most.
    const bool hit = mouse.x >= m.min_x && mouse.x < m.max_x && mouse.y >= m.min_y && mouse.y < m.max_y;
    // Pointer and accessible press end in the same variable, so both choose a row in the same way.
    if ((hit && ImGui::IsMouseClicked(0)) || winui::press_requested(id)) clicked = r;
    b.text.paint(b.painter.list, b.at_x(24), b.at_y(top + 15), text, colour(Role::text), b.right_to_left);
    // A choice of unknown size gets no text at the end, and its node's label leaves the size out
    // as well.
    if (!size.empty()) {
      const float width = b.text.width(size) / b.scale;
      b.text.paint(b.painter.list, b.at_x(508 - width), b.at_y(top + 15), size, colour(Role::text_disabled),
                   b.right_to_left);
    }
    // The ring is drawn inside the chosen row, 2 points from its edges, since the list has one tab
    // stop and the row shows where the keys act.
    if (list.focused && r == w.format_row) {
      paint::focus_rect(b.painter, {m.min_x + b.pt(2), m.min_y + b.pt(2), m.max_x - b.pt(2), m.max_y - b.pt(2)}, b.pt(2),
                        widgets::update_keyboard_in_use(window->RootWindow->ID));
    }
  }
  // Applied after the loop, so that all rows of this frame are drawn with the same selection; the
  // new one shows from the next frame.
  if (clicked) w.format_row = *clicked;
}

void recent_downloads(dialog::BodyContext& b, const app::App& app) {
  line(b, 544, 388, i18n::tr("Recent social downloads"), colour(Role::text));
  // Ids, not entries: each one is looked up again in the list below.
  const std::vector<std::uint64_t> ids = recent_video_downloads(app);
  if (ids.empty()) {
    // Wrapped inside the column: a translation may be wider than the column, and then left the
    // window at its right edge.
    const std::vector<std::string> lines =
        text::wrap_text(b.text.measure(), std::string(i18n::tr("Nothing downloaded yet from this window.")),
                        std::max(1.0f, b.pt(796 - 544)));
    for (std::size_t k = 0; k < lines.size(); ++k)
      line(b, 544, 408 + 16 * static_cast<float>(k), lines[k], colour(Role::text_disabled));
    return;
  }
  for (std::size_t k = 0; k < ids.size(); ++k) {
    const app::ListEntry* entry = app::find_entry(app, ids[k]);
    // An id with no entry in the list any more is passed over; its line stays blank because the
    // height follows the index.
    if (entry == nullptr) continue;
    const float y = 408 + 18 * static_cast<float>(k);
    // Left to right with its extension at its end, as the download list shows a file's name.
    const std::string name = cut_text(entry->item.file_name, 38);
    // The isolated form is painted and the plain name recorded, so the node's text holds no
    // direction marks.
    line(b, 544, y, name, colour(Role::text), intl::isolate_ltr(name));
    line_right(b, 796, y, launch::status_text(app::status_input(entry->item, std::nullopt)), colour(Role::text_disabled));
  }
}

}  // namespace

// Draws one frame from top to bottom and returns early on Download or on the button to the other
// window, so what lies below those is not drawn in that last frame. Code that must run in each
// frame belongs above them.
SocialVerdict social_body(dialog::BodyContext& b, SocialWindow& w, app::App& app) {
  widgets::MirrorScope span(b.x, b.at_x(kWidth), b.right_to_left);
  // Looked up here for the cards and again after the edit box and Paste, since either can change
  // the address in between.
  const videodlg::SiteNotice* site = videodlg::site_notice(w.address);
  site_cards(b, site);

  // The link with Paste and Analyze.
  line(b, 16, 88, i18n::tr("Link"), colour(Role::text));
  // The row is laid out from the right: with Analyze 100 and Paste 70 wide, the link box ends at
  // 618, Paste spans 626 to 696 and Analyze 704 to 804.
  const float a = button_width(b, "Analyze", 96, 150), p = button_width(b, "Paste", 64, 110);
  const winui::EditResponse link = winui::edit_box_leading(rect_at(b, 16, 96, 788 - a - p, 120), w.address, true, false);
  dialogs::name_last_control(i18n::tr("Link"));
  // Done once per state, so the link box does not take the keyboard back in later frames.
  if (!w.focus_done) {
    winui::focus_edit_box(link);
    w.focus_done = true;
  }
  const widgets::FrameInput& in = widgets::current_input();
  // Pasting from the keyboard asks for an analysis as the Paste button does. It only sets the
  // flag; whether the address can be analysed is decided below.
  if (in.paste) w.analyze_requested = true;
  const auto paste = winui::button(b.text, rect_at(b, 796 - a - p, 96, 796 - a, 120), i18n::tr("Paste"), ButtonKind::normal, b.scale);
  // Only starts the read; the text arrives through the polling below. No clipboard is read when
  // running offscreen.
  if (paste.clicked && !process::offscreen()) paste_read() = window::start_clipboard_read();
  if (paste_read()) {
    const window::ClipboardAnswer answer = window::clipboard_answer(paste_read());
    if (answer.done) {
      // Let go of as soon as it is done, whether it brought text or not, so one answer is not
      // applied again in the next frame.
      paste_read().reset();
      // A clipboard without text, or with white space only, leaves the typed address alone and
      // starts nothing.
      if (answer.text && !white_space::trim(*answer.text).empty()) {
        w.address = std::string(white_space::trim(*answer.text));
        w.analyze_requested = true;
      }
    }
  }
  // From here on the frame uses the address as it now stands, so a link just pasted can be
  // analysed at once.
  site = videodlg::site_notice(w.address);
  // One analysis at a time, and only for a known site.
  const bool can_analyze = !w.analysis_slot && site != nullptr;
  const auto analyze = winui::button(b.text, rect_at(b, 804 - a, 96, 804, 120), i18n::tr("Analyze"),
                                     can_analyze ? ButtonKind::default_button : ButtonKind::disabled, b.scale);
  // Enter counts only while the link box has the keyboard, so that pressing it elsewhere does not
  // begin the analysis again.
  const bool enter = link.focused && widgets::enter_pressed(in);
  // The flag is cleared even if no analysis can start: a paste of an unsupported link does not set
  // one off later, when the address has been edited into a supported one.
  const bool requested = !analyze.clicked && std::exchange(w.analyze_requested, false);
  if (can_analyze && (analyze.clicked || enter || requested)) start_analysis(w, [] { window::wake_ui(); });

  // The status and message lines.
  std::string status;
  // A known site comes first, then an empty box, and only a non-empty address without a site is
  // called unsupported.
  if (site) {
    status = intl::fill_placeholders(i18n::tr("{platform} link detected"), {{"platform", std::string(site->name)}});
  } else if (white_space::trim(w.address).empty()) {
    status = i18n::tr("Paste a Facebook, Instagram, TikTok or YouTube link.");
  } else {
    status = i18n::tr("This site is not one of the four supported platforms.");
  }
  line(b, 16, 134, status, colour(Role::text_disabled));
  if (w.message) line(b, 16, 152, cut_text(*w.message, 118), colour(Role::error));

  // The preview box and the details.
  box(b, rect_at(b, 16, 164, 208, 272), colour(Role::tab_page), 3);
  if (w.preview) {
    // A view into the state's own bytes, without a copy; they have to stay unchanged while the
    // picture is painted.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(w.preview->data()), w.preview->size());
    // The picture's address is part of the uri, so pictures from different addresses go by
    // different names in the loader.
    paint::paint_image_snapped(b.painter, paint::image_loader(ImGui::GetCurrentContext()),
                               paint::ImageBytes{.uri = "bytes://social-thumbnail/" + w.preview_address, .bytes = bytes},
                               widgets::mirror_rect(rect_at(b, 16, 164, 208, 272)));
  } else if (site) {
    // Stands in while there is no picture, also when its fetch or decoding failed.
    site_mark(b, *site, 112, 218, 34);
  }
  // Drawn after the picture, so the border is not covered by it.
  box(b, rect_at(b, 16, 164, 208, 272), colour(Role::field_border), 3, 1.0f);
  if (!w.analysis) {
    line(b, 222, 172, i18n::tr("Video details appear here after Analyze."), colour(Role::text_disabled));
  } else {
    text::TextPainter title(text::shaper(fonts::Family::tahoma, kTitlePoints));
    line_in(b, title, 222, 168, cut_text(w.analysis->info.title, 74), colour(Role::text));
    line(b, 222, 190,
         intl::fill_placeholders(i18n::tr("Duration {duration}"), {{"duration", duration_text(w.analysis->info.duration)}}),
         colour(Role::text_disabled));
    if (site) line(b, 222, 208, site->name, colour(Role::text_disabled));
  }

  line(b, 16, 292, i18n::tr("Quality and format"), colour(Role::text));
  format_rows(b, w);
  // Formats of an earlier analysis may still be listed while a new one runs; Download waits until
  // that is over.
  const bool can_download = w.analysis.has_value() && !w.analysis_slot;
  const auto download = winui::button(b.text, rect_at(b, 544, 304, 796, 330), i18n::tr("Download"),
                                      can_download ? ButtonKind::default_button : ButtonKind::disabled, b.scale);
  // The row is tested against the choices and the address parsed again, because both may differ
  // from what was analysed. If either fails, the click does nothing.
  if (download.clicked && can_download && w.analysis && w.format_row < w.analysis->choices.size() &&
      url::Url::parse(white_space::trim(w.address))) {
    return SocialVerdict::download;
  }
  const auto open = winui::button(b.text, rect_at(b, 544, 338, 796, 362), i18n::tr("Open in Download video\u2026"),
                                  ButtonKind::normal, b.scale);
  // Needs no analysis, so this way out is open even for an address the window cannot handle.
  if (open.clicked) return SocialVerdict::open_video_page;
  recent_downloads(b, app);

  if (site) {
    const std::vector<std::string> lines = notice_lines(site->notice);
    // The notice is English in every language: each line keeps its own direction.
    for (std::size_t j = 0; j < lines.size(); ++j) {
      const float y = 548 + 18 * static_cast<float>(j);
      dialogs::record_text(b.text.paint(b.painter.list, b.at_x(16), b.at_y(y), intl::isolate_first_strong(lines[j]),
                                        colour(Role::text_disabled), b.right_to_left),
                           lines[j]);
    }
  }
  // Tested last: a Download click in the same frame has already returned and wins.
  if (widgets::escape_pressed(in)) return SocialVerdict::close;
  return SocialVerdict::keep_open;
}

// The fetched picture taken in: kept when it decodes, else dropped with a warning.
void take_preview(SocialWindow& w) {
  if (!w.preview_slot) return;
  // Empty until the fetch is over; the slot is kept and asked again on the next pass.
  auto answer = w.preview_slot->take();
  if (!answer) return;
  // Released before the result is looked at, so a failed fetch is finished too and its warning is
  // logged once.
  w.preview_slot.reset();
  if (!*answer) {
    logging::get("zarodownload::social").warn("social thumbnail fetch: {}", answer->error());
    // The preview is left as it was; a missing picture does not stop the analysis or the download.
    return;
  }
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>((*answer)->data()), (*answer)->size());
  // Asked for with a box: a picture from a server is never rasterised at a size of its own choosing.
  if (const auto decoded = paint::decode_image(bytes, 256, 256); !decoded) {
    logging::get("zarodownload::social").warn("social thumbnail decode: {}", decoded.error());
    return;
  }
  // The encoded bytes are kept, since painting hands them to the image loader; the decoding above
  // is only a test. The move comes last because `bytes` still views them until then.
  w.preview = std::move(**answer);
}

// One pass for the window, doing nothing while the slot is empty. Finished background results are
// taken into the state first, so the body draws from what has already arrived.
void run_social_window(app::App& app) {
  if (!app.slots->social_dialog) return;
  take_analysis(*app.slots->social_dialog);
  follow_preview(app, *app.slots->social_dialog, [] { window::wake_ui(); });
  take_preview(*app.slots->social_dialog);
  const dialog::DialogRequest request = dialogs::dialog_request(kId, "Social media downloader", kWidth, kHeight);
  // The body gets the App by pointer and looks in the slot each time it runs, so a state emptied
  // in the meantime closes the window.
  app::App* owner = &app;
  const auto verdict = dialog::show_dialog<SocialVerdict>(
      request,
      [owner](dialog::BodyContext& b) -> std::optional<SocialVerdict> {
        if (!owner->slots->social_dialog) return SocialVerdict::close;
        const SocialVerdict v = social_body(b, *owner->slots->social_dialog, *owner);
        // Keep_open becomes no outcome, which leaves the window up; download, open_video_page and
        // close end it.
        if (v == SocialVerdict::keep_open) return std::nullopt;
        return v;
      },
      SocialVerdict::close);
  // The slot is tested again, as the verdict may be the close given because the state was gone.
  if (!verdict || !app.slots->social_dialog) return;
  // Both actions read the address and choices from the state, so they come before the reset.
  if (*verdict == SocialVerdict::download) (void)download_chosen(app, *app.slots->social_dialog);
  if (*verdict == SocialVerdict::open_video_page) open_in_video_window(app, *app.slots->social_dialog);
  // Reached for close as well, which drops the state without adding anything.
  app.slots->social_dialog.reset();
}

}  // namespace social
