/*
 * Draws the rules list and, for the selected rule, an editor that writes straight into the store,
 * followed by a preview of the held articles it matches. Adding and deleting happen before the
 * editor takes its reference to a rule, because both can move the rules in memory. The preview
 * runs after the editor's controls, so it follows the edits of the same frame. A comparison with a
 * copy taken before the editor decides whether the store must be saved.
 */
#include <algorithm>
#include <cstring>
#include <ctime>

#include <fmt/format.h>

#include "texts/language_digits.h"
#include "texts/ui_language.h"
#include "core/white_space.h"
#include "i18n/placeholders.h"
#include "feeds/rss/rule_match.h"
#include "ui/controls/button.h"
#include "ui/controls/check_box.h"
#include "ui/controls/context_menus.h"
#include "ui/controls/edit_box.h"
#include "ui/icons/file_icons.h"
#include "ui/paint/full_text.h"
#include "ui/paint/text_painters.h"
#include "ui/theme/current_theme.h"
#include "windows/feeds/feeds_window.h"
#include "windows/dialogs/body_parts.h"
#include "windows/feeds/row_list.h"
#include "windows/pickers/file_picker.h"

namespace feedsdlg {
namespace {

using theme::Role;

// The folder request and the later pickup of its result are joined by this key, so both must use
// the same one.
constexpr std::string_view kFolderPicker = "rss-folder";

// The episode filter's example, as typed: isolated inside a sentence of the other direction, so a
// right-to-left sentence keeps its dashes where they are typed.
constexpr std::string_view kEpisodes = "1x2;1x5-8;2x1-";

palette::Colour rules_colour(Role role) { return theme::current_palette()[role]; }

// The id is built from y, so two labels drawn at the same height would share one. Text is limited
// to x 372, which leaves 8 points before the boxes at 380.
void rule_label(dialog::BodyContext& b, float y, std::string_view english) {
  (void)paint::label_with_tip(b.painter, b.text, b.at_x(240), b.at_y(y), i18n::tr(english), rules_colour(Role::text),
                              b.at_x(372), paint::full_text_id({"rss-label", std::to_string(static_cast<int>(y))}));
}

// Points into the store's articles, so it is valid for the current frame only, while no feed or
// article is added or removed.
struct Match {
  std::string feed;
  const rss::Article* article;
};

}  // namespace

// Returns early after a deletion and when no rule is selected; code placed at the end is not
// reached in those frames.
void rules_page(dialog::BodyContext& b, rss::Store& store, app::FeedsWindowState& state, FeedsWindowResult& out) {
  // The index is kept between frames while the store can shrink, so it is checked before anything
  // uses it.
  if (state.selected_rule && *state.selected_rule >= store.rules.size()) state.selected_rule.reset();
  std::vector<std::string> names;
  for (const rss::Rule& r : store.rules) names.push_back(r.name);
  const RowListResult list = row_list(
      b, {.id = "rss-rules", .left = 22, .top = 42, .right = 222, .bottom = 406, .row_height = 20, .names = names,
          .caption = std::string(i18n::tr("Download rules"))},
      state.selected_rule, state.first_rule, [&](std::size_t r, float left, float top, float right, bool selected) {
        // Selection wins over the enabled flag: a disabled rule is muted only while it is not
        // selected.
        const Role role = selected ? Role::selection_text : store.rules[r].enabled ? Role::text : Role::text_muted;
        (void)paint::label_with_tip(b.painter, b.text, b.at_x(left + 6), b.at_y(top + 15), names[r], rules_colour(role),
                                    b.at_x(right - 4), paint::full_text_id({"rss-rule", std::to_string(r)}));
      });

  // Taken after the list has handled input and before New rule changes the selection, so a rule
  // added to an empty selection cannot be deleted in the same frame.
  const bool has_rule = state.selected_rule.has_value();
  const auto fresh = winui::button(b.text, {b.at_x(22), b.at_y(414), b.at_x(118), b.at_y(435)}, i18n::tr("New rule"),
                                   winui::ButtonKind::normal, b.scale);
  const auto remove = winui::button(b.text, {b.at_x(126), b.at_y(414), b.at_x(222), b.at_y(435)}, i18n::tr("Delete"),
                                    has_rule ? winui::ButtonKind::normal : winui::ButtonKind::disabled, b.scale);
  if (fresh.clicked) {
    // Zero counts as 1, so a new rule never gets id 0 from a fresh store: next_id 0 gives the rule
    // id 1 and leaves next_id at 2.
    const std::uint64_t id = store.next_id == 0 ? 1 : store.next_id;
    store.next_id = id + 1;
    store.rules.push_back(rss::Rule{.id = id, .name = std::string(i18n::tr("New rule")), .enabled = true});
    state.selected_rule = store.rules.size() - 1;
    out.changed = true;
  }
  // The Delete key passes the same has_rule test that disables the button; without it the
  // selection could be empty when it is read below.
  if (has_rule && (remove.clicked || list.delete_key)) {
    store.rules.erase(store.rules.begin() + static_cast<std::ptrdiff_t>(*state.selected_rule));
    // The selection stays at the same position, or moves to the new last rule. Deleting index 2 of
    // three rules leaves two, and min(2, 1) selects index 1; deleting the sole rule clears the
    // selection.
    state.selected_rule = store.rules.empty() ? std::nullopt
                                              : std::optional(std::min(*state.selected_rule, store.rules.size() - 1));
    out.changed = true;
    // The editor is left out of this frame and returns in the next one for the newly selected
    // rule.
    return;
  }
  if (!state.selected_rule) {
    (void)paint::label_with_tip(b.painter, b.text, b.at_x(240), b.at_y(58),
                                i18n::tr("A rule adds the new articles whose titles it matches, as they come."),
                                rules_colour(Role::text_muted), b.at_x(740), paint::full_text_id({"rss-no-rule"}));
    return;
  }

  // A reference into the vector: nothing below may add or remove rules, or it would dangle.
  rss::Rule& rule = store.rules[*state.selected_rule];
  // Compared at the end, so text boxes, check boxes, the folder picker and feed ticks need no
  // change flags of their own.
  const rss::Rule before = rule;
  (void)winui::check_box(b.text, b.at_x(240), b.at_y(46), rule.enabled, "Use this rule", true, b.at_x(740));
  rule_label(b, 88, "Name:");
  (void)winui::edit_box_leading({b.at_x(380), b.at_y(74), b.at_x(740), b.at_y(96)}, rule.name, true, false);
  rule_label(b, 116, "Must contain:");
  (void)winui::edit_box_leading({b.at_x(380), b.at_y(102), b.at_x(740), b.at_y(124)}, rule.must, true, false);
  rule_label(b, 144, "Must not contain:");
  (void)winui::edit_box_leading({b.at_x(380), b.at_y(130), b.at_x(740), b.at_y(152)}, rule.must_not, true, false);
  (void)winui::check_box(b.text, b.at_x(380), b.at_y(158), rule.regex, "Regular expressions", true, b.at_x(740));
  rule_label(b, 198, "Episodes:");
  (void)winui::edit_box_leading({b.at_x(380), b.at_y(184), b.at_x(740), b.at_y(206)}, rule.episodes, true, false);

  // What keeps the rule from taking articles, else the help line; wrapped below the episodes box.
  const auto problem = rss::rule_problem(rule);
  std::string message;
  Role role = Role::error;
  // A bad pattern is shown with the matcher's own error text; any other problem gets the episodes
  // hint. Both keep the error colour, and a rule without a problem switches to muted help text.
  if (problem && problem->kind == rss::RuleProblem::Kind::pattern) {
    // The format string is a translation looked up while running, so it cannot be checked at
    // compile time and needs fmt::runtime.
    message = fmt::format(fmt::runtime(std::string(i18n::tr("Not a regular expression: {error}"))),
                          fmt::arg("error", problem->error));
  } else if (problem) {
    message = intl::fill_placeholders(i18n::tr("Episodes: like {example} (season x episode)"), {{"example", kEpisodes}});
  } else {
    message = intl::fill_placeholders(
        i18n::tr("Words: all of them; | between alternatives; * and ?. Episodes: {example}. Each episode once."),
        {{"example", kEpisodes}});
    role = Role::text_muted;
  }
  const std::size_t lines =
      paint::wrapped_text(b.painter, b.text, b.at_x(380), b.at_y(229), message, rules_colour(role), b.at_x(740), b.pt(14),
                          i18n::catalogue().language_code(i18n::current_language()), b.right_to_left);
  // The recorded area follows the number of wrapped lines, at least one, at the same 14 points a
  // line as the painting. Two lines span 218 to 246, just above the folder box at 248.
  dialogs::record_text({b.at_x(380), b.at_y(218), b.at_x(740), b.at_y(218 + 14 * static_cast<float>(std::max<std::size_t>(lines, 1)))},
                       message);

  rule_label(b, 262, "Save to:");
  (void)winui::edit_box_leading({b.at_x(380), b.at_y(248), b.at_x(710), b.at_y(270)}, rule.folder, true, false);
  // A folder of white space alone counts as empty. The hint is painted inside the box at its text
  // position and never becomes part of the value.
  if (white_space::trim(rule.folder).empty())
    (void)paint::label_with_tip(b.painter, b.text, b.at_x(386), b.at_y(263), i18n::tr("(the Torrents category's folder)"),
                                rules_colour(Role::text_muted), b.at_x(705), paint::full_text_id({"rss-folder-hint"}));
  if (winui::button(b.text, {b.at_x(716), b.at_y(248), b.at_x(740), b.at_y(270)}, "...", winui::ButtonKind::normal,
                    b.scale)
          .clicked) {
    const std::string_view start = white_space::trim(rule.folder);
    // The call does not wait for the choice; the result is collected by the key further down, in
    // whichever frame it is ready.
    winui::pick_file_async(kFolderPicker, {.kind = winui::PickKind::Folder,
                                           .title = std::string(i18n::tr("Save to:")),
                                           .start_folder = start.empty() ? std::nullopt
                                                                         : std::optional<std::filesystem::path>(start),
                                           .proposed_name = {},
                                           .filters = {}});
  }
  // The outer value says that a result has arrived, the inner one that it holds a folder; without
  // the inner one the rule's folder stays as it was.
  if (const auto picked = winui::take_picked_file(kFolderPicker); picked && *picked) rule.folder = (*picked)->string();
  (void)winui::check_box(b.text, b.at_x(380), b.at_y(278), rule.later, "Add them without starting them", true,
                         b.at_x(740));

  // The feeds it takes articles from.
  rule_label(b, 318, "Feeds:");
  // Labels are in the order of store.feeds, so one row index serves for the label, the feed and
  // its id.
  const std::vector<std::string> feed_labels = rss::feed_names(store.feeds);
  // The change waits until the list is drawn, so all rows of a frame show the same set of ticks.
  // The first ticked row wins, and Space counts only if no box was clicked.
  std::optional<std::uint64_t> toggled;
  // Space ticks or clears the selected feed while the list has the keyboard.
  const RowListResult feed_list = row_list(
      b, {.id = "rss-rule-feeds", .left = 380, .top = 304, .right = 740, .bottom = 342, .row_height = 17,
          .names = feed_labels, .caption = std::string(i18n::tr("Feeds"))},
      state.selected_rule_feed, state.first_rule_feed,
      [&](std::size_t r, float left, float top, float right, bool selected) {
                   const std::uint64_t id = store.feeds[r].id;
                   bool ticked = std::ranges::find(rule.feeds, id) != rule.feeds.end();
                   winui::RowKey key{};
                   // Eight letters without a terminator, followed by the bytes of the row index,
                   // give each row's check box a key of its own.
                   std::memcpy(key.data(), "rss-feed", 8);
                   std::memcpy(key.data() + 8, &r, sizeof r);
                   if (winui::row_check(b.painter, b.at_x(left + 5), b.at_y(top + 2), ticked, feed_labels[r], key) && !toggled)
                     toggled = id;
                   (void)paint::label_with_tip(b.painter, b.text, b.at_x(left + 23), b.at_y(top + 13), feed_labels[r],
                                               rules_colour(selected ? Role::selection_text : Role::text),
                                               b.at_x(right - 4),
                                               paint::full_text_id({"rss-rule-feed", std::to_string(r)}));
                 });
  if (feed_list.space && state.selected_rule_feed && !toggled) toggled = store.feeds[*state.selected_rule_feed].id;
  if (toggled) {
    // Works as a switch: with feeds 3 and 7 in the rule, toggling 7 leaves 3, and toggling 9 gives
    // 3, 7, 9.
    if (const auto at = std::ranges::find(rule.feeds, *toggled); at != rule.feeds.end()) rule.feeds.erase(at);
    else rule.feeds.push_back(*toggled);
  }
  if (rule.feeds.empty())
    (void)paint::label_with_tip(b.painter, b.text, b.at_x(380), b.at_y(356), i18n::tr("None ticked: every feed."),
                                rules_colour(Role::text_muted), b.at_x(740), paint::full_text_id({"rss-every-feed"}));

  // What it matches among the articles held now.
  std::vector<Match> matches;
  // A rule with a problem is not tried at all, so the count reads 0 and the preview is empty.
  if (!problem) {
    for (std::size_t f = 0; f < store.feeds.size(); ++f) {
      const rss::Feed& feed = store.feeds[f];
      // An empty feed list means no restriction, in agreement with the label above.
      if (!rule.feeds.empty() && std::ranges::find(rule.feeds, feed.id) == rule.feeds.end()) continue;
      for (const rss::Article& a : feed.articles) {
        const auto hit = rss::rule_matches(rule, a.title);
        // Both a failed match and a plain "no" skip the article.
        if (!hit || !*hit) continue;
        const std::string key = rss::episode_key_of(a.title);
        // Episodes the rule has already taken are left out. A title that yields no episode key is
        // never held back here.
        if (!key.empty() && std::ranges::find(rule.done, key) != rule.done.end()) continue;
        matches.push_back({feed_labels[f], &a});
      }
    }
  }
  const std::string matched = i18n::catalogue().translate_plural(i18n::current_language(), matches.size(),
                                                                 "Matches {n} article now (it adds new ones only):",
                                                                 "Matches {n} articles now (it adds new ones only):");
  const paint::Label count = paint::label_with_tip(b.painter, b.text, b.at_x(240), b.at_y(376), matched,
                                                   rules_colour(Role::text), b.at_x(740), paint::full_text_id({"rss", "2"}));
  (void)winui::readable_text({count.rect.left, count.rect.top, count.rect.right, count.rect.bottom}, "rss-matches", matched);
  std::vector<std::string> preview_names;
  for (const Match& m : matches) preview_names.push_back(m.article->title);
  // Static, so it is shared by all rules and survives closing the window. It is a bare row index,
  // which row_list keeps in range when the matches change.
  static std::optional<std::size_t> preview_selected;
  (void)row_list(b, {.id = "rss-preview", .left = 240, .top = 382, .right = 740, .bottom = 435, .row_height = 17,
                     .names = preview_names, .tab_stop = false},
                 preview_selected, state.first_preview, [&](std::size_t r, float left, float top, float right, bool selected) {
                   fileicons::paint_file_icon_at(b.painter, fileicons::FileName{"article.torrent"}, b.at_x(left + 4),
                                                 b.at_y(top), 16);
                   // Measured in pixels and divided back into points, because at_x scales again.
                   // With the row's right edge at 740 and a feed name 60 points wide, the title
                   // must end by 664, which keeps it clear of the name.
                   const float feed_w = b.text.width(matches[r].feed) / b.scale;
                   (void)paint::label_elided_at(b.painter, b.text, b.at_x(right - 6), b.at_y(top + 13), matches[r].feed,
                                                rules_colour(selected ? Role::selection_text : Role::text_muted),
                                                b.at_x(left + 24));
                   (void)paint::label_with_tip(b.painter, b.text, b.at_x(left + 24), b.at_y(top + 13), matches[r].article->title,
                                               rules_colour(selected ? Role::selection_text : Role::text),
                                               b.at_x(right - 16 - feed_w), paint::full_text_id({"rss-preview", std::to_string(r)}));
                 });

  // The last line of the feeds log.
  if (!store.log.empty()) {
    const store::LogEntry& last = store.log.back();
    std::string time;
    const std::time_t t = static_cast<std::time_t>(last.time);
    std::tm local{};
    // If the time cannot be converted, the entry's text is still shown, without a clock time.
    if (localtime_r(&t, &local)) {
      // The isolate marks keep hours before minutes in a right-to-left line; 9:05 becomes 09:05
      // before its digits are changed to the language's.
      time = i18n::in_language_digits(fmt::format("\u2066{:02}:{:02}\u2069", local.tm_hour, local.tm_min));
    }
    (void)paint::label_with_tip(b.painter, b.text, b.at_x(22), b.at_y(482), time + "  " + last.text,
                                rules_colour(Role::text_muted), b.at_x(650), paint::full_text_id({"rss", "3"}));
  }

  if (rule != before) out.changed = true;
}

}  // namespace feedsdlg
