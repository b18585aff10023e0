#include "feeds/grabber/grabber_model.h"

#include <algorithm>
#include <span>
#include <unordered_map>
#include <utility>

#include "core/ascii.h"
#include "core/lower_case.h"
#include "engine/files/naming.h"
#include "engine/files/naming_disposition.h"
#include "extract/archive_kind.h"
#include "extract/volumes.h"
#include "store/category_model.h"

namespace grabber {
namespace {

std::string translated(const GrabberState& state, std::string_view english) {
  return state.translate ? state.translate(english) : std::string(english);
}

bool same_text_ignoring_case(std::string_view a, std::string_view b) { return utf8::to_lower(a) == utf8::to_lower(b); }

bool same_key(const PackageKey& a, const PackageKey& b) {
  if (a.value.index() != b.value.index()) return false;
  if (const auto* va = std::get_if<PackageKey::Volumes>(&a.value)) {
    const auto& vb = std::get<PackageKey::Volumes>(b.value);
    return va->host == vb.host && same_text_ignoring_case(va->base, vb.base);
  }
  if (const auto* pa = std::get_if<PackageKey::Page>(&a.value)) return pa->text == std::get<PackageKey::Page>(b.value).text;
  return true;
}

std::string package_name(const GrabberState& state, const PackageKey& key) {
  if (const auto* v = std::get_if<PackageKey::Volumes>(&key.value)) return v->base;
  if (const auto* p = std::get_if<PackageKey::Page>(&key.value)) return p->text;
  if (std::holds_alternative<PackageKey::Listed>(key.value)) return translated(state, "Already in the list");
  return translated(state, "Various files");
}

// A package's key as one text: keys that same_key takes as equal give the same text.
std::string key_text(const PackageKey& key) {
  if (const auto* v = std::get_if<PackageKey::Volumes>(&key.value)) return "v\n" + v->host + "\n" + utf8::to_lower(v->base);
  if (const auto* p = std::get_if<PackageKey::Page>(&key.value)) return "p\n" + p->text;
  if (std::holds_alternative<PackageKey::Listed>(key.value)) return "listed";
  return "various";
}

std::size_t add_package(GrabberState& state, const PackageKey& key) {
  state.packages.push_back(GrabberPackage{.name = package_name(state, key),
                                          .key = key,
                                          .delete_archives = state.delete_default,
                                          .expanded = true});
  return state.packages.size() - 1;
}

std::string link_key(const url::Url& address) { return address.without_fragment().href(); }

// Adds the records without refreshing; returns the packages they joined, each once.
std::vector<std::size_t> add_records(GrabberState& state, std::span<const LinkRecord> records,
                                     const std::unordered_set<std::string>& listed_addresses) {
  std::unordered_set<std::string> known;
  known.reserve(state.links.size() + records.size());
  for (const GrabbedLink& link : state.links) known.insert(link_key(link.address));
  std::unordered_map<std::string, std::size_t> packages;
  for (std::size_t i = 0; i < state.packages.size(); ++i) packages.try_emplace(key_text(state.packages[i].key), i);
  std::vector<std::size_t> joined;
  std::vector<bool> is_joined(state.packages.size(), false);
  for (const LinkRecord& record : records) {
    auto address = url::Url::parse(record.address);
    if (!address || !known.insert(link_key(*address)).second) continue;
    std::string name = link_name(*address);
    const bool listed = listed_addresses.contains(address->href());
    const PackageKey key = listed ? PackageKey{PackageKey::Listed{}} : package_of_link(*address, name, record.referer);
    const auto [at, added] = packages.try_emplace(key_text(key), state.packages.size());
    if (added) {
      add_package(state, key);
      is_joined.push_back(false);
    }
    const std::size_t package = at->second;
    if (!is_joined[package]) {
      is_joined[package] = true;
      joined.push_back(package);
    }
    state.links.push_back(GrabbedLink{.record = record,
                                      .address = std::move(*address),
                                      .name = std::move(name),
                                      .package = package,
                                      .checked = !listed,
                                      .listed = listed});
  }
  return joined;
}

}  // namespace

std::string link_name(const url::Url& address) {
  if (address.path().ends_with('/')) return "download";
  std::string name = naming::sanitize_file_name(naming::name_from_url(std::nullopt, address));
  return name.empty() ? std::string("download") : name;
}

void add_links(GrabberState& state, const std::vector<LinkRecord>& records, std::string_view source,
               const std::unordered_set<std::string>& listed) {
  refresh_packages(state, add_records(state, records, listed));
  join_source(state, source);
}

void queue_links(GrabberState& state, std::vector<LinkRecord> records, std::string_view source,
                 std::unordered_set<std::string> listed) {
  join_source(state, source);
  if (records.empty()) return;
  state.queued.push_back(QueuedBatch{.records = std::move(records), .next = 0, .listed = std::move(listed)});
}

bool add_queued_links(GrabberState& state, std::size_t budget) {
  while (budget > 0 && !state.queued.empty()) {
    QueuedBatch& batch = state.queued.front();
    const std::size_t n = std::min(budget, batch.records.size() - batch.next);
    const std::span<const LinkRecord> slice(batch.records.data() + batch.next, n);
    for (std::size_t p : add_records(state, slice, batch.listed)) {
      if (std::ranges::find(state.queued_packages, p) == state.queued_packages.end()) state.queued_packages.push_back(p);
    }
    batch.next += n;
    budget -= n;
    if (batch.next == batch.records.size()) state.queued.erase(state.queued.begin());
  }
  if (!state.queued.empty()) return true;
  if (!state.queued_packages.empty()) refresh_packages(state, std::exchange(state.queued_packages, {}));
  return false;
}

std::optional<std::pair<std::size_t, std::size_t>> queued_progress(const GrabberState& state) {
  if (state.queued.empty()) return std::nullopt;
  std::size_t done = 0, total = 0;
  for (const QueuedBatch& batch : state.queued) {
    done += batch.next;
    total += batch.records.size();
  }
  return std::pair{done, total};
}

void add_sample_links(GrabberState& state) {
  const std::string page = "https://downloads.example.com/files/";
  const auto sample = [&](std::string address) { return LinkRecord{.address = std::move(address), .referer = page}; };
  add_links(state,
            {sample("https://mirror.example.com/files/holiday.part1.rar"),
             sample("https://mirror.example.com/files/holiday.part2.rar"),
             sample("https://mirror.example.com/files/holiday.part3.rar"), sample(page + "manual.pdf"),
             sample(page + "setup.exe"), sample(page + "index.html")},
            "Links from the browser", {});
  struct Sample {
    std::optional<std::uint64_t> size;
    LinkStatus status;
  };
  const Sample samples[] = {
      {1'610'612'736, {LinkStatus::Kind::Online}}, {1'610'612'736, {LinkStatus::Kind::Online}},
      {std::nullopt, {LinkStatus::Kind::Offline, 404}}, {2'516'582, {LinkStatus::Kind::Online}},
      {48'234'496, {LinkStatus::Kind::Online}},       {18'432, {LinkStatus::Kind::Online}},
  };
  // The first six links of the grabber: the samples are meant for an empty one.
  for (std::size_t i = 0; i < std::size(samples) && i < state.links.size(); ++i) {
    state.links[i].size = samples[i].size;
    state.links[i].status = samples[i].status;
    if (samples[i].status.kind == LinkStatus::Kind::Offline) state.links[i].checked = false;
  }
}

PackageKey package_of_link(const url::Url& address, std::string_view name, const std::optional<std::string>& referer) {
  if (auto volume = extract::volumes::parse_volume_name(name)) {
    return PackageKey{PackageKey::Volumes{ascii::lower(address.host()), volume->base}};
  }
  if (referer) {
    if (auto page = url::Url::parse(*referer); page && !page->host().empty()) {
      std::string_view path = page->path();
      while (path.ends_with('/')) path.remove_suffix(1);
      return PackageKey{PackageKey::Page{ascii::lower(page->host()) + std::string(path)}};
    }
  }
  return PackageKey{PackageKey::Various{}};
}

std::size_t find_or_add_package(GrabberState& state, const PackageKey& key) {
  for (std::size_t i = 0; i < state.packages.size(); ++i) {
    if (same_key(state.packages[i].key, key)) return i;
  }
  return add_package(state, key);
}

void refresh_package(GrabberState& state, std::size_t package) { refresh_packages(state, {package}); }

void refresh_packages(GrabberState& state, const std::vector<std::size_t>& packages) {
  if (packages.empty()) return;
  struct Names {
    bool wanted = false, mixed = false, archive = false;
    std::optional<settings::Category> common;
  };
  std::vector<Names> names(state.packages.size());
  for (std::size_t p : packages) names.at(p).wanted = true;
  ++state.refresh_walks;
  for (const GrabbedLink& link : state.links) {
    if (link.package >= names.size() || !names[link.package].wanted) continue;
    Names& n = names[link.package];
    const settings::Category category = model::category_for_file(link.name);
    if (!n.common) {
      n.common = category;
    } else if (!(*n.common == category)) {
      n.mixed = true;
    }
    n.archive = n.archive || extract::is_archive_name(link.name);
  }
  for (std::size_t package : packages) {
    GrabberPackage& p = state.packages[package];
    const Names& n = names[package];
    std::string folder;
    if (n.common && !n.mixed) folder = model::category_folder_with_edits(*n.common, state.base_folder, state.category_dirs).string();
    if (!p.folder_edited) p.folder = std::move(folder);
    if (!p.extract_edited) p.extract = n.archive;
  }
}

bool same_link(const url::Url& a, const url::Url& b) { return a.without_fragment().href() == b.without_fragment().href(); }

bool is_web_page(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return false;
  const std::string extension = ascii::lower(name.substr(dot + 1));
  static constexpr std::string_view kPages[] = {"htm", "html", "shtml", "xhtml", "php", "asp", "aspx", "jsp", "cgi"};
  return std::find(std::begin(kPages), std::end(kPages), extension) != std::end(kPages);
}

bool is_visible(const GrabberState& state, const GrabbedLink& link) {
  return !state.hide_web_pages || !is_web_page(link.name);
}

std::vector<Row> visible_rows(const GrabberState& state) {
  // The visible links bucketed by package in one walk, each bucket in the links' order.
  const std::size_t packages = state.packages.size();
  std::vector<std::size_t> start(packages + 1, 0);
  for (const GrabbedLink& link : state.links) {
    if (link.package < packages && is_visible(state, link)) ++start[link.package + 1];
  }
  for (std::size_t p = 0; p < packages; ++p) start[p + 1] += start[p];
  std::vector<std::size_t> bucketed(start[packages]);
  std::vector<std::size_t> fill(start.begin(), start.end() - 1);
  for (std::size_t i = 0; i < state.links.size(); ++i) {
    const GrabbedLink& link = state.links[i];
    if (link.package < packages && is_visible(state, link)) bucketed[fill[link.package]++] = i;
  }
  std::vector<Row> rows;
  for (std::size_t p = 0; p < packages; ++p) {
    if (start[p] == start[p + 1]) continue;
    rows.push_back({Row::Kind::Package, p});
    if (!state.packages[p].expanded) continue;
    for (std::size_t k = start[p]; k < start[p + 1]; ++k) rows.push_back({Row::Kind::Link, bucketed[k]});
  }
  return rows;
}

std::pair<std::size_t, std::size_t> link_counts(const GrabberState& state) {
  std::size_t total = 0, selected = 0;
  for (const GrabbedLink& link : state.links) {
    if (!is_visible(state, link)) continue;
    ++total;
    if (link.checked) ++selected;
  }
  return {total, selected};
}

std::optional<ChosenPackage> chosen_package(const GrabberState& state, std::size_t package) {
  const GrabberPackage& p = state.packages.at(package);
  ChosenPackage chosen{.name = p.name, .extract = p.extract, .delete_archives = p.extract && p.delete_archives};
  for (const GrabbedLink& link : state.links) {
    if (link.package != package || !link.checked || !is_visible(state, link)) continue;
    chosen.links.push_back(ChosenLink{link.record, link.name, link.size});
  }
  if (chosen.links.empty()) return std::nullopt;
  const std::string_view folder = ascii::trim(p.folder);
  if (!folder.empty()) chosen.folder = std::filesystem::path(std::string(folder));
  if (!p.password.empty()) chosen.password = p.password;
  return chosen;
}

void join_source(GrabberState& state, std::string_view source) {
  if (source.empty()) return;
  std::string_view rest = state.source;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(", ");
    if (rest.substr(0, comma) == source) return;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 2);
  }
  if (state.source.empty()) {
    state.source = std::string(source);
  } else {
    state.source += ", ";
    state.source += source;
  }
}

}  // namespace grabber
