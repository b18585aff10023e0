#include "feeds/grabber/grabber_model.h"

#include <algorithm>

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

void add_one(GrabberState& state, const LinkRecord& record, const std::unordered_set<std::string>& listed_addresses) {
  auto address = url::Url::parse(record.address);
  if (!address) return;
  for (const GrabbedLink& link : state.links) {
    if (same_link(link.address, *address)) return;
  }
  std::string name = link_name(*address);
  const bool listed = listed_addresses.contains(address->href());
  const PackageKey key = listed ? PackageKey{PackageKey::Listed{}} : package_of_link(*address, name, record.referer);
  const std::size_t package = find_or_add_package(state, key);
  state.links.push_back(GrabbedLink{.record = record,
                                    .address = std::move(*address),
                                    .name = std::move(name),
                                    .package = package,
                                    .checked = !listed,
                                    .listed = listed});
  refresh_package(state, package);
}

}  // namespace

std::string link_name(const url::Url& address) {
  if (address.path().ends_with('/')) return "download";
  std::string name = naming::sanitize_file_name(naming::name_from_url(std::nullopt, address));
  return name.empty() ? std::string("download") : name;
}

void add_links(GrabberState& state, const std::vector<LinkRecord>& records, std::string_view source,
               const std::unordered_set<std::string>& listed) {
  for (const LinkRecord& record : records) add_one(state, record, listed);
  join_source(state, source);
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
  state.packages.push_back(GrabberPackage{.name = package_name(state, key),
                                          .key = key,
                                          .delete_archives = state.delete_default,
                                          .expanded = true});
  return state.packages.size() - 1;
}

void refresh_package(GrabberState& state, std::size_t package) {
  GrabberPackage& p = state.packages.at(package);
  std::optional<settings::Category> common;
  bool mixed = false, archive = false;
  for (const GrabbedLink& link : state.links) {
    if (link.package != package) continue;
    const settings::Category category = model::category_for_file(link.name);
    if (!common) {
      common = category;
    } else if (!(*common == category)) {
      mixed = true;
    }
    archive = archive || extract::is_archive_name(link.name);
  }
  std::string folder;
  if (common && !mixed) folder = model::category_folder_with_edits(*common, state.base_folder, state.category_dirs).string();
  if (!p.folder_edited) p.folder = std::move(folder);
  if (!p.extract_edited) p.extract = archive;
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
  std::vector<Row> rows;
  for (std::size_t p = 0; p < state.packages.size(); ++p) {
    std::vector<Row> links;
    for (std::size_t i = 0; i < state.links.size(); ++i) {
      if (state.links[i].package == p && is_visible(state, state.links[i])) links.push_back({Row::Kind::Link, i});
    }
    if (links.empty()) continue;
    rows.push_back({Row::Kind::Package, p});
    if (state.packages[p].expanded) rows.insert(rows.end(), links.begin(), links.end());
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
