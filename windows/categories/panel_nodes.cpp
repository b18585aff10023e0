/*
 * Flattens the categories tree into a list of nodes in display order, each expanded root followed
 * directly by its children. The App overload gathers the facts into a NodeSource and hands it to
 * the pure overload, which counts the downloads, then appends the three list roots and the Queues
 * branch. Each node pairs the row to draw with the view it selects, and a root also carries the
 * slot of its branch flag. Nothing is kept between calls, so selection and expansion come from the
 * source every time.
 */
#include "windows/categories/panel_nodes.h"

#include <algorithm>
#include <string>

#include "app/app.h"
#include "store/category_model.h"
#include "store/view.h"

namespace categories {
namespace {

using settings::BuiltinCategory;
using settings::View;
using ViewKind = View::Kind;

constexpr const char* kTick = "zaro_cat_tick";

struct Root {
  const char* label;
  chrome::RowIcon icon;
  const char* emblem;
  ViewKind kind;
};

// The three roots' counts in one pass over the list, which is drawn every frame: All holds every
// download, Finished the complete ones, Unfinished the rest (what their views select).
struct RootCounts {
  std::uint64_t all = 0, unfinished = 0, finished = 0;
  [[nodiscard]] std::uint64_t of(ViewKind kind) const {
    // Any kind other than all and finished gets the unfinished count, so this is meant for the
    // three root kinds only.
    return kind == ViewKind::all ? all : kind == ViewKind::finished ? finished : unfinished;
  }
};

// Known counts take precedence and the items are then not read. Unfinished is found by
// subtraction, so 3 downloads with 2 complete give 1; the values are unsigned, so finished must
// not exceed the total.
RootCounts root_counts(const NodeSource& s) {
  RootCounts c;
  if (s.counts) {
    c.all = s.counts->first;
    c.finished = s.counts->second;
    c.unfinished = c.all - c.finished;
    return c;
  }
  c.all = s.items.size();
  c.finished = static_cast<std::uint64_t>(std::ranges::count_if(
      s.items, [](const store::Item* item) { return item->status == store::DownloadStatus::complete; }));
  c.unfinished = c.all - c.finished;
  return c;
}

chrome::Expander expander(bool expanded) { return expanded ? chrome::Expander::expanded : chrome::Expander::collapsed; }

}  // namespace

// General and any category that is not built in both end at the plain folder.
chrome::RowIcon category_icon(const settings::Category& category) {
  if (const auto* b = std::get_if<BuiltinCategory>(&category)) {
    switch (*b) {
      case BuiltinCategory::compressed: return {"cat-compressed", "zaro_cat_zip"};
      case BuiltinCategory::documents: return {"cat-documents", "zaro_cat_page"};
      case BuiltinCategory::music: return {"cat-music", "zaro_cat_music"};
      case BuiltinCategory::programs: return {"cat-programs", "zaro_cat_app"};
      case BuiltinCategory::video: return {"cat-video", "zaro_cat_film"};
      case BuiltinCategory::torrents: return {"cat-torrents", "zaro_cat_folder_magnet"};
      case BuiltinCategory::general: break;
    }
  }
  return {"cat-folder", "zaro_cat_folder"};
}

std::vector<PanelNode> panel_nodes(const NodeSource& s) {
  static const Root kRoots[] = {
      {"All Downloads", {"cat-all", "zaro_cat_folder_down"}, nullptr, ViewKind::all},
      {"Unfinished", {"cat-unfinished", "zaro_cat_folder_clock"}, nullptr, ViewKind::unfinished},
      {"Finished", {"cat-finished", "zaro_cat_folder_check"}, kTick, ViewKind::finished},
  };
  const RootCounts counts = root_counts(s);
  std::vector<PanelNode> nodes;
  // The whole view is compared, so a category under Finished is not marked when the same one under
  // All Downloads is current. A node without a view is never selected.
  const auto push = [&](PanelNode node) {
    node.row.selected = node.view && *node.view == s.current;
    nodes.push_back(std::move(node));
  };
  // The slot counts from 1 because 0 marks a child, hence the slot - 1 when indexing. The order of
  // kRoots must therefore match the first three branch flags.
  for (std::uint8_t slot = 1; const Root& root : kRoots) {
    const bool open = s.branches[slot - 1];
    PanelNode node;
    node.view = View{.kind = root.kind};
    // A count of zero leaves the field unset.
    if (const std::uint64_t count = counts.of(root.kind)) node.row.count = count;
    node.row.icon = root.icon;
    node.row.label = root.label;
    if (root.emblem) node.row.emblem = root.emblem;
    node.row.expander = expander(open);
    node.slot = slot;
    push(std::move(node));
    // A collapsed branch iterates an empty span and adds no children.
    for (const settings::Category& category : open ? s.categories : std::span<const settings::Category>{}) {
      // Children of All Downloads are the category's view; those of the others narrow theirs.
      PanelNode child;
      child.view = View{.kind = root.kind == ViewKind::all ? ViewKind::cat : root.kind, .category = category};
      child.row.icon = category_icon(category);
      child.row.label = model::category_title(category);
      child.row.label_as_written = true;
      child.row.level = 1;
      push(std::move(child));
    }
    ++slot;
  }
  PanelNode queues;
  queues.row.icon = {"cat-queues", "zaro_cat_stack"};
  queues.row.label = "Queues";
  queues.row.emblem = kTick;
  queues.row.expander = expander(s.branches[3]);
  queues.slot = 4;
  push(std::move(queues));
  // The position q becomes the view's queue, which node_action later passes on as the action's
  // position. A collapsed branch ends the loop before its first pass.
  for (std::size_t q = 0; s.branches[3] && q < s.queues.size(); ++q) {
    PanelNode child;
    child.view = View{.kind = ViewKind::queue, .queue = q};
    child.row.icon = {"", "zaro_cat_stack"};
    child.row.label = s.queues[q].name;
    // The two queues every list starts with keep their English names and are shown translated.
    child.row.label_as_written = !store::is_starting_queue_name(s.queues[q].name);
    child.row.level = 1;
    if (s.queues[q].sync) child.row.emblem = kTick;
    push(std::move(child));
  }
  return nodes;
}

// The category list is held in a local because the source only has a span over it, which must stay
// valid until the nodes are built. Items can be empty here since the counts are supplied.
std::vector<PanelNode> panel_nodes(const app::App& app) {
  app::ListFacts scratch;
  const app::ListFacts& facts = app::current_list_facts(app, scratch);
  const std::vector<settings::Category> list = model::category_list();
  return panel_nodes(NodeSource{.items = {},
                                .counts = std::pair{facts.count, facts.finished},
                                .queues = app.queues,
                                .categories = list,
                                .branches = {app.branch_all, app.branch_unfinished, app.branch_finished, app.branch_queues},
                                .current = app.view});
}

// Rows keep the order and number of the nodes, so a row's index also finds its node.
std::vector<chrome::CategoryTreeRow> tree_rows(std::span<const PanelNode> nodes) {
  std::vector<chrome::CategoryTreeRow> rows;
  rows.reserve(nodes.size());
  for (const PanelNode& node : nodes) rows.push_back(node.row);
  return rows;
}

}  // namespace categories
