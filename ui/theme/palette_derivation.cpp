/*
 * Expands a handful of seed colours into a full theme palette. Intermediate colours are computed
 * first, with contrast enforced against the background they are meant for, and are then assigned
 * to groups of roles or mixed further. Almost all greys are mixes of a surface towards the text
 * colour, so the same fractions work for light and dark seeds. The high-contrast pass runs
 * afterwards on a finished palette, replacing soft lines with the text colour and hover tints with
 * accent mixes.
 */
#include "ui/theme/palette_derivation.h"

#include <initializer_list>

namespace theme {
namespace {

using palette::ensure_contrast;
using palette::kBlack;
using palette::kTransparent;
using palette::kWhite;
using palette::mix;
using palette::shift_lightness;
using palette::text_on;
using palette::with_alpha;

void set(ThemePalette& p, std::initializer_list<Role> roles, Colour c) {
  for (Role r : roles) p[r] = c;
}

}  // namespace

// Depends only on the seeds, not on the process's dark-mode flag: whether the palette counts as
// dark follows from the background seed.
ThemePalette derive_palette(const PaletteSeeds& s) {
  const Colour BG = s.background, SU = s.surface, HD = s.header, TX = s.text, AC = s.accent, ER = s.error,
               WA = s.warning, SC = s.success;
  // The limit lies close to 0.179, the luminance at which text_on changes from white to black
  // text.
  const bool dark = palette::luminance(BG) < 0.18f;
  // The sign turns the hover and pressed shifts around. On dark, -0.6 x -0.05 lightens the hot
  // accent by 0.03; on light, -0.6 x 0.06 darkens it by 0.036. The pressed accent moves twice as
  // far.
  const float t = dark ? -0.05f : 0.06f;

  const Colour A = ensure_contrast(AC, BG, 3.0f);
  // A selection seed is taken as given, without a contrast adjustment; its text colour is chosen
  // to suit it later on.
  const Colour S = s.selection.value_or(A);
  const Colour Ah = shift_lightness(A, -0.6f * t);
  const Colour Ap = shift_lightness(A, -1.2f * t);
  // The fraction is the share of background: disabled text goes 55 percent of the way and needs
  // 2.5:1, muted text goes 30 percent and needs 4.5:1.
  const Colour D = ensure_contrast(mix(TX, BG, 0.55f), BG, 2.5f);
  const Colour M = ensure_contrast(mix(TX, BG, 0.3f), BG, 4.5f);
  const Colour E = ensure_contrast(ER, BG, 4.5f), W = ensure_contrast(WA, BG, 4.5f), G = ensure_contrast(SC, BG, 4.5f);
  // A second success colour, because meters and piece bars are measured against the surface rather
  // than the window background, and as fills they need 3:1 instead of 4.5:1.
  const Colour Gs = ensure_contrast(SC, SU, 3.0f);
  const Colour F = mix(SU, TX, dark ? 0.16f : 0.14f);
  const Colour B = ensure_contrast(mix(SU, TX, 0.4f), SU, 3.0f);
  const Colour K = dark ? mix(BG, TX, 0.06f) : mix(SU, BG, 0.15f);
  const Colour P = mix(BG, SU, 0.5f);
  // The scroll thumb is checked against P, the colour of the track it lies on.
  const Colour T = ensure_contrast(mix(P, TX, 0.45f), P, 3.0f);
  const Colour V = mix(BG, SU, 0.5f), R = mix(BG, SU, 0.3f), Q = mix(BG, K, 0.5f);

  ThemePalette p;
  // Thirteen steps of a vertical shading: missing goes from 4 to 11.2 percent text colour, done
  // from 0.12 lighter than the accent to 0.096 darker, and start from 0.08 lighter than the error
  // colour to 0.064 darker.
  for (int i = 0; i < 13; ++i) {
    const auto f = static_cast<float>(i);
    p.segments_missing[i] = mix(SU, TX, 0.04f + 0.006f * f);
    p.segments_done[i] = shift_lightness(A, 0.12f - 0.018f * f);
    p.segments_start[i] = shift_lightness(ER, 0.08f - 0.012f * f);
  }
  p.flags = {dark, false, false, dark};

  using enum Role;
  // Text, status and general lines.
  set(p, {window, toolbar_line_light, toolbar_split_light}, BG);
  set(p, {text, button_text, menu_text, menu_glyph, tree_expander, progress_status}, TX);
  set(p, {text_disabled, chevron_disabled, check_border_disabled, check_on_disabled, toolbar_text_disabled,
          icon_disabled, icon_disabled_end, progress_label_disabled},
      D);
  set(p, {text_muted, chevron, combo_chevron, header_sort_arrow, toolbar_arrow}, M);
  // The accent was only brought to 3:1, enough for fills and borders; as link text it is pushed on
  // to 4.5:1.
  p[link] = ensure_contrast(A, BG, 4.5f);
  set(p, {error, error_strong, reach_far}, E);
  set(p, {warning, reach_medium}, W);
  set(p, {success, reach_near}, G);
  p[flag_edge] = with_alpha(kBlack, 40);
  p[focus_ring] = mix(BG, TX, 0.85f);
  p[group_line] = mix(BG, TX, 0.16f);
  p[etch_shadow] = mix(BG, TX, 0.3f);
  p[etch_light] = dark ? mix(BG, TX, 0.08f) : mix(BG, kWhite, 0.8f);
  p[subtle_hot] = mix(BG, TX, 0.06f);
  p[subtle_pressed] = mix(BG, TX, 0.11f);
  p[drop_target_edge] = mix(BG, TX, 0.4f);

  // Accent and selection.
  set(p, {accent, button_default_border, button_accent, check_on, progress_bar, list_marquee_border}, A);
  set(p, {button_accent_hot, check_on_hot}, Ah);
  set(p, {button_default_bottom, button_accent_pressed, check_on_pressed}, Ap);
  p[button_accent_bottom] = shift_lightness(A, -0.08f);
  set(p, {button_accent_text, check_mark}, text_on(A));
  p[button_accent_text_pressed] = mix(text_on(A), Ap, 0.15f);
  p[selection] = S;
  set(p, {selection_text, toolkit_selection_text}, text_on(S));
  p[selection_muted] = mix(text_on(S), S, 0.2f);
  p[selection_inactive] = mix(SU, TX, 0.14f);
  // Drawn on the selection, so its contrast is measured against S and not against the window.
  p[selection_focus] = ensure_contrast(WA, S, 3.0f);
  p[highlight_hot] = mix(SU, A, 0.14f);
  p[highlight_pressed] = mix(SU, A, 0.26f);
  // Alpha 64 of 255 lets about three quarters of the content below show through.
  p[list_marquee] = with_alpha(A, 64);

  // Tabs, fields, buttons and check boxes.
  set(p, {tab_page, scroll_track, scroll_corner}, P);
  p[tab] = mix(BG, TX, 0.03f);
  p[tab_hot] = mix(BG, SU, 0.8f);
  set(p, {field, list, menu, menu_item, tree, toolkit_window, toolkit_extreme}, SU);
  set(p, {field_border, meter_edge}, F);
  set(p, {field_bottom, check_border, check_border_hot}, B);
  p[field_disabled] = V;
  p[field_disabled_border] = mix(V, TX, 0.08f);
  p[field_readonly] = R;
  p[field_readonly_border] = mix(R, TX, 0.1f);
  p[combo_arrow_hot] = mix(SU, TX, 0.06f);
  p[combo_arrow_pressed] = mix(SU, TX, 0.11f);
  p[button] = K;
  p[button_hot] = mix(K, TX, 0.05f);
  // The negative fraction on dark extrapolates away from the text colour, so with light text the
  // pressed button gets darker than at rest, while hovering makes it lighter.
  p[button_pressed] = mix(K, TX, dark ? -0.02f : 0.03f);
  p[button_border] = mix(K, TX, 0.16f);
  p[button_bottom] = mix(K, TX, 0.24f);
  p[button_text_pressed] = mix(TX, K, 0.3f);
  p[button_disabled] = Q;
  p[button_disabled_border] = mix(Q, TX, 0.08f);
  set(p, {button_glow, caption_button, caption_inactive}, kTransparent);
  set(p, {gloss, chip_text, caption_close_text}, kWhite);
  p[check] = mix(SU, TX, 0.03f);
  p[check_hot] = mix(SU, TX, 0.08f);
  p[check_pressed] = mix(SU, TX, 0.13f);
  p[check_border_pressed] = mix(B, SU, 0.3f);

  // Lists, meters, scroll bars, menus, toolbar, tree, caption and toolkit.
  p[progress_track] = mix(BG, TX, 0.4f);
  p[meter_track] = mix(BG, SU, 0.6f);
  set(p, {meter_fill, pieces_have}, Gs);
  p[list_frame] = mix(SU, TX, 0.24f);
  p[segments_border] = mix(SU, TX, 0.4f);
  p[segments_corner] = mix(SU, TX, 0.25f);
  p[grid] = mix(SU, TX, 0.06f);
  p[list_grid] = mix(SU, TX, 0.07f);
  set(p, {table_line, row_pressed, pieces_missing}, mix(SU, TX, 0.12f));
  set(p, {header, menubar, menubar_bottom, caption}, HD);
  p[header_line] = mix(HD, TX, 0.1f);
  p[header_sep] = mix(HD, TX, 0.14f);
  p[header_sorted] = mix(HD, TX, 0.05f);
  // Measured against white because chip_text is white in both modes; the search therefore darkens
  // the success colour where needed.
  p[chip_web] = ensure_contrast(SC, kWhite, 3.0f);
  p[chip_torrent] = Colour::hex(0x7e4fd0);
  p[list_drag_ghost] = with_alpha(mix(SU, TX, 0.4f), 160);
  p[scroll_thumb] = T;
  p[scroll_thumb_hot] = mix(T, TX, 0.2f);
  p[scroll_thumb_pressed] = mix(T, TX, 0.4f);
  p[menubar_line] = mix(HD, TX, 0.08f);
  p[menubar_hot] = mix(HD, TX, 0.07f);
  p[menubar_open] = mix(HD, TX, 0.1f);
  p[menu_hot] = mix(SU, TX, 0.07f);
  p[menu_border] = mix(SU, TX, 0.14f);
  p[menu_sep] = mix(SU, TX, 0.12f);
  // Uses the surface in place of the window background, since menus are filled with SU; the
  // general disabled colour D is tuned to BG.
  p[menu_text_disabled] = ensure_contrast(mix(TX, SU, 0.55f), SU, 2.5f);
  p[toolbar_line] = mix(BG, TX, 0.12f);
  p[toolbar_hot] = mix(BG, A, 0.12f);
  p[toolbar_hot_faint] = mix(BG, A, 0.05f);
  p[toolbar_pressed] = mix(BG, A, 0.22f);
  set(p, {toolbar_hot_edge, toolbar_hot_border}, mix(BG, A, 0.3f));
  p[toolbar_split_shadow] = mix(BG, TX, 0.2f);
  p[tree_lines] = mix(SU, TX, 0.35f);
  p[tree_frame] = mix(BG, TX, 0.16f);
  p[pieces_partial] = mix(SC, SU, 0.55f);
  p[caption_text] = TX;
  p[caption_text_inactive] = mix(TX, HD, 0.45f);
  // The translucent text colour tints whatever caption lies below: slightly lighter with light
  // text, slightly darker with dark text.
  p[caption_hot] = with_alpha(TX, 16);
  p[caption_pressed] = with_alpha(TX, 10);
  p[caption_close] = Colour::hex(0xc42b1c);
  p[toolkit_panel] = BG;
  p[toolkit_text] = TX;
  p[toolkit_window_border] = mix(SU, TX, 0.14f);
  p[toolkit_faint] = mix(SU, TX, 0.03f);
  p[toolkit_widget] = mix(SU, TX, 0.06f);
  p[toolkit_widget_border] = mix(SU, TX, 0.24f);
  return p;
}

// Needs a palette whose base roles are already filled in, as derive_palette returns it. The six
// roles read first are not changed here, so they keep their meaning throughout.
void apply_high_contrast(ThemePalette& p) {
  using enum Role;
  const Colour TX = p[text], BG = p[window], A = p[accent], MENU = p[menu], BAR = p[menubar], BUTTON = p[button];
  set(p, {field_border, field_bottom, field_disabled_border, field_readonly_border, button_border, list_frame,
          group_line, menu_border, menu_sep, check_border, check_border_hot, check_border_pressed, header_sep,
          header_line, tree_frame, meter_edge, segments_border, toolbar_line, menubar_line, toolkit_window_border},
      TX);
  set(p, {grid, list_grid, table_line, tree_lines}, mix(BG, TX, 0.45f));
  set(p, {focus_ring, button_bottom, button_default_border}, A);
  // Raises the existing muted colour from its current value instead of replacing it, so a colour
  // that already has 7:1 stays.
  p[text_muted] = ensure_contrast(p[text_muted], BG, 7.0f);
  set(p, {chevron, combo_chevron, header_sort_arrow, scroll_thumb}, TX);
  set(p, {scroll_thumb_hot, scroll_thumb_pressed}, A);
  // Must come before the group below, which copies the raised value to the other disabled roles.
  p[text_disabled] = ensure_contrast(p[text_disabled], BG, 4.5f);
  p[menu_text_disabled] = ensure_contrast(p[menu_text_disabled], MENU, 4.5f);
  set(p, {toolbar_text_disabled, check_border_disabled, chevron_disabled, icon_disabled, icon_disabled_end},
      p[text_disabled]);
  // The hover and pressed tints move towards the accent and much further than in the normal
  // palette: 25 and 40 percent here against 6 and 11 percent of text colour there.
  p[subtle_hot] = mix(BG, A, 0.25f);
  p[subtle_pressed] = mix(BG, A, 0.4f);
  p[menu_hot] = mix(MENU, A, 0.3f);
  p[menubar_hot] = mix(BAR, A, 0.3f);
  p[menubar_open] = mix(BAR, A, 0.4f);
  p[button_hot] = mix(BUTTON, A, 0.2f);
  p[button_pressed] = mix(BUTTON, A, 0.35f);
}

}  // namespace theme
