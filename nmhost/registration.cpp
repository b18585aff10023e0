#include "nmhost/registration.h"

#include "core/json_text.h"
#include "core/utf8.h"
#include "ipc/data_folder.h"
#include "nmhost/callers.h"
#include "nmhost/hand_off.h"

#include <fstream>

namespace nmhost {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFamilyParts[] = {"Chrome, Edge, Brave, Helium and the other Chromium browsers",
                                             "Firefox, Zen and its other forks"};

// Removes `folder` when it is empty; stops at the first folder that is not.
void remove_if_empty(const fs::path& folder) {
  std::error_code ec;
  if (fs::is_empty(folder, ec) && !ec) fs::remove(folder, ec);
}

// This program, the host the manifests name.
std::expected<fs::path, std::string> host_program() {
  auto host = exe_path();
  if (!host) return std::unexpected(std::move(host.error()));
  if (!utf8::valid(host->string())) return std::unexpected(std::string("path contains invalid UTF-8 characters"));
  return host;
}

}  // namespace

browsers::BrowserFamily family_of(std::string_view browser) {
  const auto info = browsers::by_name(browser);
  return info ? info->family : browsers::BrowserFamily::Chromium;
}

fs::path manifest_in(const fs::path& folder) { return folder / (std::string(kHostName) + ".json"); }

std::string manifest_text(browsers::BrowserFamily family, const fs::path& host) {
  std::string out = "{\n";
  if (family == browsers::BrowserFamily::Firefox) {
    out += "  \"allowed_extensions\": [\n    " + json::quoted(kFirefoxAddonId) + "\n  ],\n";
  } else {
    out += "  \"allowed_origins\": [\n";
    const auto ids = known_extension_ids();
    for (std::size_t i = 0; i < ids.size(); ++i) {
      out += "    " + json::quoted(chrome_origin(ids[i])) + (i + 1 < ids.size() ? ",\n" : "\n");
    }
    out += "  ],\n";
  }
  out += "  \"description\": \"Zaro Download\",\n";
  out += "  \"name\": " + json::quoted(kHostName) + ",\n";
  out += "  \"path\": " + json::quoted(host.string()) + ",\n";
  out += "  \"type\": \"stdio\"\n}";
  return out;
}

std::expected<RegistrationPlaces, std::string> registration_places(bool all_users) {
  auto host = host_program();
  if (!host) return std::unexpected(std::move(host.error()));
  if (all_users) return RegistrationPlaces{*host, browsers::system_manifest_folders()};
  const auto home = ipc::profile_dir();
  if (!home) return std::unexpected(std::string("no home folder: HOME is not set to an absolute path"));
  return RegistrationPlaces{*host, browsers::manifest_folders(*home, *ipc::user_config_home())};
}

std::expected<RegistrationPlaces, std::string> profile_registration_places(const fs::path& profile) {
  auto host = host_program();
  if (!host) return std::unexpected(std::move(host.error()));
  std::error_code ec;
  const fs::path folder = fs::absolute(profile, ec);
  if (ec) return std::unexpected(profile.string() + ": " + ec.message());
  if (!utf8::valid(folder.string())) {
    return std::unexpected(std::string("the profile folder's path is not valid UTF-8"));
  }
  return RegistrationPlaces{*host, {{"Chromium", folder.lexically_normal() / "NativeMessagingHosts"}}};
}

std::expected<std::string, std::string> register_host(const RegistrationPlaces& places) {
  if (ipc::portable_data_dir_beside(places.host)) {
    return std::unexpected(std::string(
        "portable mode: browser integration is not registered (nothing is written outside its folder); install Zaro "
        "Download to use it"));
  }
  std::string written[2];
  for (const auto& place : places.folders) {
    const auto family = family_of(place.name);
    const fs::path manifest = manifest_in(place.folder);
    std::error_code ec;
    fs::create_directories(place.folder, ec);
    std::ofstream out(manifest, std::ios::binary | std::ios::trunc);
    out << manifest_text(family, places.host);
    out.close();
    if (ec || !out) {
      return std::unexpected(manifest.string() + ": " + (ec ? ec.message() : std::string(std::strerror(errno))));
    }
    auto& list = written[family == browsers::BrowserFamily::Firefox ? 1 : 0];
    list += (list.empty() ? "" : ", ") + manifest.string();
  }
  std::string said = "registered " + std::string(kHostName);
  for (std::size_t family = 0; family < 2; ++family) {
    if (written[family].empty()) continue;
    said += std::string(said.ends_with(')') ? ", and" : "") + " for " + std::string(kFamilyParts[family]) + " (" +
            written[family] + ")";
  }
  return said;
}

std::expected<std::string, std::string> unregister_host(const RegistrationPlaces& places) {
  for (const auto& place : places.folders) {
    const fs::path manifest = manifest_in(place.folder);
    // Only our own registration goes: a manifest of another copy of the host stays.
    const auto named = browsers::manifest_host_path(manifest);
    std::error_code ec;
    if (!named || named->lexically_normal() != places.host.lexically_normal()) continue;
    fs::remove(manifest, ec);
    remove_if_empty(place.folder);
    remove_if_empty(place.folder.parent_path());
  }
  return "unregistered " + std::string(kHostName);
}

HostRegistration registered_messaging_host(const std::vector<browsers::ManifestFolder>& user_folders,
                                           const std::vector<browsers::ManifestFolder>& system_folders) {
  HostRegistration found;
  for (const auto family : {browsers::BrowserFamily::Chromium, browsers::BrowserFamily::Firefox}) {
    for (const auto* folders : {&user_folders, &system_folders}) {
      for (const auto& place : *folders) {
        if (family_of(place.name) != family) continue;
        const fs::path manifest = manifest_in(place.folder);
        std::error_code ec;
        if (!fs::is_regular_file(manifest, ec)) continue;
        const auto host = browsers::manifest_host_path(manifest);
        if (!host) continue;
        if (fs::is_regular_file(*host, ec)) return {HostRegistration::State::Working, {}};
        found = {HostRegistration::State::HostMissing, *host};
      }
    }
  }
  return found;
}

HostRegistration registered_messaging_host() {
  const auto home = ipc::profile_dir();
  const auto config = ipc::user_config_home();
  std::vector<browsers::ManifestFolder> user;
  if (home && config) user = browsers::manifest_folders(*home, *config);
  return registered_messaging_host(user, browsers::system_manifest_folders());
}

}  // namespace nmhost
