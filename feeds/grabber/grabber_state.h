#pragma once
// The link grabber's records: the links gathered from a source, the packages they are sorted into,
// and what the user confirms. The state is the application record's and lives while the grabber is
// open; it is read and changed on the UI thread only.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "settings/settings.h"
#include "core/url.h"

namespace grabber {

// One link as a source hands it over.
struct LinkRecord {
  std::string address;
  std::optional<std::string> referer;
  std::optional<std::string> cookie;
  std::optional<std::string> user_agent;
  bool private_window = false;
  bool operator==(const LinkRecord&) const = default;
};

struct LinkStatus {
  enum class Kind : std::uint8_t { NotChecked, Checking, Online, Offline, NeedsLogin, Busy, Failed };
  Kind kind = Kind::NotChecked;
  std::uint16_t code = 0;  // Offline: the server's HTTP status
  std::string text;      // Failed: the user text of the error
  bool operator==(const LinkStatus&) const = default;
};

struct CheckResult;
// Shared by a running check and its link: the task stores once, the UI thread takes once.
class ResultSlot;

struct GrabbedLink {
  std::optional<std::uint64_t> size;
  LinkRecord record{};
  url::Url address{};  // parsed; kept for duplicate tests and checks
  std::string name;
  LinkStatus status{};
  std::size_t package = 0;
  std::shared_ptr<ResultSlot> check_slot;
  bool checked = true;
  bool listed = false;  // already in the download list when it arrived
};

struct PackageKey {
  struct Volumes {
    std::string host;
    std::string base;
  };
  struct Page {
    std::string text;  // host followed by the path without trailing "/"
  };
  struct Various {};
  struct Listed {};
  std::variant<Volumes, Page, Various, Listed> value{Various{}};
};

struct GrabberPackage {
  std::string name;
  std::string folder;  // empty: each file to its category's folder
  std::string password;
  PackageKey key;
  bool folder_edited = false;
  bool extract = false;
  bool extract_edited = false;
  bool delete_archives = false;
  bool expanded = true;
};

// Translates a fixed English text when a package is named; identity by default.
using Translate = std::function<std::string(std::string_view english)>;

// A large batch waiting to be added a slice per frame, so that the window keeps drawing.
struct QueuedBatch {
  std::vector<LinkRecord> records;
  std::size_t next = 0;  // the first record not added yet
  std::unordered_set<std::string> listed;
};

struct GrabberState {
  std::vector<GrabberPackage> packages;
  std::vector<GrabbedLink> links;
  std::string source;
  std::filesystem::path base_folder;
  std::vector<settings::CategoryFolder> category_dirs;
  std::optional<std::size_t> selected_package;
  bool hide_web_pages = false;
  bool delete_default = false;
  Translate translate{};
  std::vector<QueuedBatch> queued;
  std::vector<std::size_t> queued_packages;  // packages the queued records joined, refreshed at the end
  // Walks over the links that refreshed packages: what a batch costs beyond its own links.
  std::size_t refresh_walks = 0;
};

struct ChosenLink {
  LinkRecord record{};
  std::string name;
  std::optional<std::uint64_t> size;
  bool operator==(const ChosenLink&) const = default;
};

struct ChosenPackage {
  std::string name;
  std::optional<std::filesystem::path> folder;
  std::optional<std::string> password;
  bool extract = false;
  bool delete_archives = false;
  std::vector<ChosenLink> links;
  bool operator==(const ChosenPackage&) const = default;
};

struct Row {
  enum class Kind : std::uint8_t { Package, Link };
  Kind kind = Kind::Package;
  std::size_t index = 0;
  bool operator==(const Row&) const = default;
};

}  // namespace grabber
