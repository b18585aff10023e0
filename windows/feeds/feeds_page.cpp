/*
 * Draws one frame of the feeds window's body and applies the user's input to the store and the
 * window's state as it goes. The parts run from top to bottom: address row, feed list and its
 * buttons, article list and Download, message line, check interval. The order matters, since each
 * part works on what the ones before it changed: a feed just added is already selected and listed
 * in the same frame. Feeds to fetch, a torrent to download and the fact that the store changed are
 * reported to the caller through `out`.
 */
#include <algorithm>

#include <fmt/format.h>

#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "core/white_space.h"
#include "feeds/rss/feeds_file.h"
#include "i18n/placeholders.h"
#include "ui/controls/button.h"
#include "ui/controls/context_menus.h"
#include "ui/controls/edit_box.h"
#include "ui/controls/number_box.h"
#include "ui/icons/file_icons.h"
#include "ui/paint/full_text.h"
#include "ui/theme/current_theme.h"
#include "ui/widgets/frame_input.h"
#include "ui/widgets/keyboard.h"
#include "windows/feeds/article_date.h"
#include "windows/feeds/feeds_window.h"
#include "windows/feeds/row_list.h"

namespace feedsdlg {
namespace {

using theme::Role;

palette::Colour feeds_colour(Role role) { return theme::current_palette()[role]; }

// Digits only, at most four of them.
std::string interval_digits(std::string_view typed) {
  // Other characters are dropped, not refused: "12a345" gives "1234". The limit of four keeps the
  // value at 9999 or less for the conversion at the end of the page.
  std::string out;
  for (const char c : typed)
    if (c >= '0' && c <= '9' && out.size() < 4) out += c;
  return out;
}

}  // namespace

void feeds_page(dialog::BodyContext& b, rss::Store& store, app::FeedsWindowState& state,
                const std::set<std::uint64_t>& refreshing, FeedsWindowResult& out) {
  // The address row.
  (void)paint::label_with_tip(b.painter, b.text, b.at_x(22), b.at_y(57), i18n::tr("Feed address:"),
                              feeds_colour(Role::text), b.at_x(136), paint::full_text_id({"rss-address-caption"}));
  const std::string_view add_caption = i18n::tr("Add feed");
  // The button is at least 75 points wide and grows with a longer translation. Its right edge
  // stays at 740, so it grows to the left and the address box, which ends 10 points before it,
  // gets shorter.
  const float add_w = std::max(b.pt(75), std::ceil(b.text.width(add_caption) + b.pt(24)));
  const float add_left = b.at_x(740) - add_w;
  const winui::EditResponse address =
      winui::edit_box({b.at_x(140), b.at_y(42), add_left - b.pt(10), b.at_y(64)}, state.address, true, false, false);
  // Enter in the address box adds the feed, as the button beside it does.
  widgets::FrameInput& in = widgets::current_input();
  const bool entered = address.focused && widgets::enter_pressed(in);
  // Taken out of the frame's input before the button and the lists below are drawn, so that one
  // press does not act on them as well.
  if (entered) widgets::consume_keys(in, {widgets::Key::enter});
  // The button has to be the left operand: `||` skips its right side when the left is true, so
  // with `entered` first the button would not be drawn in the frame where Enter is pressed.
  const bool add = winui::button(b.text, {add_left, b.at_y(42), b.at_x(740), b.at_y(64)}, add_caption,
                                 winui::ButtonKind::normal, b.scale)
                       .clicked ||
                   entered;
  // A blank address does nothing and shows no error.
  if (add && !white_space::trim(state.address).empty()) {
    if (const auto id = rss::add_feed(store, state.address)) {
      state.address.clear();
      state.message.reset();
      // Looked up by the id that add_feed returned, which holds wherever in the list the feed
      // stands. The article selection and scroll position belonged to the feed shown before, so
      // they start afresh.
      const auto at = std::ranges::find(store.feeds, *id, &rss::Feed::id);
      state.selected_feed = static_cast<std::size_t>(at - store.feeds.begin());
      state.selected_article.reset();
      state.first_article = 0;
      out.refresh = {*id};
      out.changed = true;
    } else {
      // The typed address stays in the box to be corrected. On this page only a successful add
      // clears the message.
      state.message = std::string(i18n::tr("A feed's address starts with http:// or https://"));
    }
  }

  // The feeds.
  if (state.selected_feed && *state.selected_feed >= store.feeds.size()) state.selected_feed.reset();
  // The names are made after a possible add, so that names[r] and store.feeds[r] are the same feed
  // when the rows are painted.
  std::vector<std::uint64_t> running(refreshing.begin(), refreshing.end());
  const std::vector<std::string> names = rss::feed_names(store.feeds, running);
  // Taken after the add and the range check above, so the comparison after the list sees only what
  // the list itself changed.
  const std::optional<std::size_t> before = state.selected_feed;
  const RowListResult feeds = row_list(
      b, {.id = "rss-feeds", .left = 22, .top = 76, .right = 252, .bottom = 406, .row_height = 20, .names = names,
          .caption = std::string(i18n::tr("Feeds"))},
      state.selected_feed, state.first_feed, [&](std::size_t r, float left, float top, float right, bool selected) {
        fileicons::paint_file_icon_at(b.painter, fileicons::FileName{"feed.rss"}, b.at_x(left + 4), b.at_y(top + 2), 16);
        // Selection comes before the error colour, so a selected feed that failed is drawn like
        // other selected rows; its error then shows in the message line.
        const Role role = selected ? Role::selection_text : store.feeds[r].error ? Role::error : Role::text;
        (void)paint::label_with_tip(b.painter, b.text, b.at_x(left + 26), b.at_y(top + 15), names[r], feeds_colour(role),
                                    b.at_x(right - 4), paint::full_text_id({"rss-feed", std::to_string(r)}));
      });
  // The selected article is an index into the old feed's articles and would point at an unrelated
  // one in the new feed.
  if (state.selected_feed != before) {
    state.selected_article.reset();
    state.first_article = 0;
  }

  const bool has_feed = state.selected_feed.has_value();
  const auto refresh = winui::button(b.text, {b.at_x(22), b.at_y(414), b.at_x(134), b.at_y(435)}, i18n::tr("Refresh"),
                                     has_feed ? winui::ButtonKind::normal : winui::ButtonKind::disabled, b.scale);
  const auto remove = winui::button(b.text, {b.at_x(140), b.at_y(414), b.at_x(252), b.at_y(435)}, i18n::tr("Remove"),
                                    has_feed ? winui::ButtonKind::normal : winui::ButtonKind::disabled, b.scale);
  if (has_feed && refresh.clicked) out.refresh = {store.feeds[*state.selected_feed].id};
  // The Delete key in the feed list does the same as the button.
  if (has_feed && (remove.clicked || feeds.delete_key)) {
    rss::remove_feed(store, store.feeds[*state.selected_feed].id);
    // Keeping the index selects the feed that moved up into the gap, or the new last one: with
    // three feeds, removing index 0 keeps 0, and removing index 2 gives min(2, 1) = 1. The test
    // for an empty list comes first because size() - 1 would wrap around at zero.
    state.selected_feed = store.feeds.empty() ? std::nullopt
                                              : std::optional(std::min(*state.selected_feed, store.feeds.size() - 1));
    state.selected_article.reset();
    out.changed = true;
  }

  // The selected feed's articles.
  static const std::vector<rss::Article> none;
  // A reference into the store, so it is bound only after the add and the removal above, which can
  // move or destroy the feeds. The static empty list gives it something to refer to when no feed
  // is selected.
  const std::vector<rss::Article>& articles = state.selected_feed ? store.feeds[*state.selected_feed].articles : none;
  std::vector<std::string> titles;
  for (const rss::Article& a : articles) titles.push_back(a.title);
  const RowListResult listed = row_list(
      b, {.id = "rss-articles", .left = 264, .top = 76, .right = 740, .bottom = 406, .row_height = 20, .names = titles,
          .caption = std::string(i18n::tr("Articles"))},
      state.selected_article, state.first_article, [&](std::size_t r, float left, float top, float right, bool selected) {
        const rss::Article& a = articles[r];
        fileicons::paint_file_icon_at(b.painter, fileicons::FileName{a.torrent.empty() ? "page.html" : "article.torrent"},
                                      b.at_x(left + 4), b.at_y(top + 2), 16);
        const palette::Colour text = feeds_colour(selected ? Role::selection_text : Role::text);
        float title_end = right - 4;
        if (a.size) {
          const std::string size = i18n::format_size(*a.size);
          (void)paint::label_elided_at(b.painter, b.text, b.at_x(right - 6), b.at_y(top + 15), size, text, b.at_x(left + 26));
          // Text widths are in scaled units and row positions in points, hence the division. With
          // right = 700, a scale of 2 and a size text 80 wide, the title ends at 700 - 6 - 16 - 40
          // = 638, leaving a gap of 16 points before the size.
          title_end = right - 6 - 16 - b.text.width(size) / b.scale;
        }
        (void)paint::label_with_tip(b.painter, b.text, b.at_x(left + 26), b.at_y(top + 15), a.title, text,
                                    b.at_x(title_end), paint::full_text_id({"rss-article", std::to_string(r)}));
      });
  const bool has_article = state.selected_article.has_value();
  const auto download = winui::button(b.text, {b.at_x(628), b.at_y(414), b.at_x(740), b.at_y(435)},
                                      i18n::tr("Download..."),
                                      has_article ? winui::ButtonKind::normal : winui::ButtonKind::disabled, b.scale);
  // Activating a row works like the button. An article without a torrent requests nothing either
  // way.
  if (has_article && (download.clicked || listed.activated) && !articles[*state.selected_article].torrent.empty())
    out.download = articles[*state.selected_article].torrent;

  // The message line.
  std::string message;
  Role role = Role::text;
  // The first case that applies wins: a refused address hides everything else, then comes the
  // selected article, then the state of the feed.
  if (state.message) {
    message = *state.message;
    role = Role::error;
  } else if (has_article) {
    const rss::Article& a = articles[*state.selected_article];
    // The date as the UI language writes it, in its own isolate beside the title.
    message = a.date.empty() ? a.title : intl::isolate_first_strong(shown_article_date(a.date)) + "  \u00b7  " + a.title;
  } else if (has_feed && store.feeds[*state.selected_feed].error) {
    // The pattern is a translation known only at run time, so fmt::runtime is needed in place of
    // the compile-time check. The named argument lets a translation put the error anywhere in its
    // sentence.
    message = fmt::format(fmt::runtime(std::string(i18n::tr("Could not be read: {error}"))),
                          fmt::arg("error", *store.feeds[*state.selected_feed].error));
    role = Role::error;
  } else if (has_feed && !store.feeds[*state.selected_feed].fetched) {
    message = std::string(i18n::tr("Not fetched yet"));
    role = Role::warning;
  } else if (has_feed) {
    message = i18n::catalogue().translate_plural(i18n::current_language(), articles.size(), "{n} article", "{n} articles");
  } else {
    message = std::string(i18n::tr("Type a feed's address above and click Add feed."));
  }
  // Ends at 620, short of the Download button that starts at 628 at the same height.
  const paint::Label line = paint::label_with_tip(b.painter, b.text, b.at_x(264), b.at_y(429), message,
                                                  feeds_colour(role), b.at_x(620), paint::full_text_id({"rss-message"}));
  (void)winui::readable_text({line.rect.left, line.rect.top, line.rect.right, line.rect.bottom}, "rss-message", message);

  // The check interval.
  const std::string_view every = i18n::tr("Check feeds every");
  (void)paint::label_with_tip(b.painter, b.text, b.at_x(22), b.at_y(482), every, feeds_colour(Role::text), b.at_x(400),
                              paint::full_text_id({"rss-every"}));
  // Placed after the measured caption, so the box and the word behind it move with the length of
  // the translation.
  const float box_left = b.at_x(22) + b.text.width(every) + b.pt(6);
  // Digits typed in any system (an Arabic keyboard's among them), shown in the UI language's.
  if (winui::digits_box({box_left, b.at_y(467), box_left + b.pt(44), b.at_y(489)}, state.interval, true).changed) {
    state.interval = interval_digits(state.interval);
    if (!state.interval.empty()) {
      // std::stoul cannot throw here: the text is not empty and holds one to four ASCII digits.
      const auto minutes = static_cast<std::uint32_t>(std::stoul(state.interval));
      // A number below the minimum stays in the box while the store keeps its old interval, so the
      // first digit of a longer number is not taken for the whole. An unchanged value does not
      // mark the store as changed.
      if (minutes >= rss::kMinMinutes && minutes != store.minutes) {
        store.minutes = minutes;
        out.changed = true;
      }
    }
  }
  (void)paint::label_with_tip(b.painter, b.text, box_left + b.pt(50), b.at_y(482), i18n::tr("minutes"),
                              feeds_colour(Role::text), b.at_x(650), paint::full_text_id({"rss-minutes"}));
}

}  // namespace feedsdlg
