/*
 * Turns the settings and a set of gathered facts into an ordered checklist of sentences, each with
 * a pass mark and, where the user can act, the name of a remedy. Gathering is kept apart from
 * building, so the main overload works on whatever facts it is handed, while the short one reads
 * this computer's state anew on each call.
 */
#include "app/extension/integration_check.h"

#include "texts/ui_language.h"
#include "core/log.h"
#include "i18n/placeholders.h"

namespace extension {
namespace {

std::string tr(std::string_view english) { return std::string(i18n::tr(english)); }

}  // namespace

IntegrationFacts this_computer_facts() {
  return {ipc::portable_data_dir().has_value(), nmhost::registered_messaging_host(), ipc::read_extension_seen()};
}

std::vector<IntegrationCheck> browser_integration_section(const settings::Settings& settings,
                                                          const IntegrationFacts& facts) {
  using State = nmhost::HostRegistration::State;
  std::vector<IntegrationCheck> lines;
  const bool on = settings.advanced_integration;
  // The second value names the remedy and is empty when the check passes; the third is the pass
  // mark.
  lines.push_back({tr("Advanced browser integration is on"), on ? std::nullopt : std::optional<std::string>("options"), on});
  lines.push_back({tr("This is the installed copy, not a portable one"),
                   facts.portable ? std::optional<std::string>("not-installed") : std::nullopt, !facts.portable});
  // The first two states share one sentence and differ only in mark and remedy. A missing helper
  // has its own sentence, and its path goes to the log rather than to the user.
  switch (facts.registration.state) {
    case State::Working: lines.push_back({tr("The browsers can find Zaro Download"), std::nullopt, true}); break;
    case State::NotRegistered: lines.push_back({tr("The browsers can find Zaro Download"), "not-installed", false}); break;
    case State::HostMissing:
      logging::get("zarodownload::extension")
          .warn("browser integration: {} is missing", facts.registration.missing_host.string());
      lines.push_back({tr("The helper program the browsers start is missing"), "not-installed", false});
      break;
  }
  // An empty record yields one failing line without a remedy and ends the list, so a checklist
  // always says something about connections.
  if (facts.seen.empty()) {
    lines.push_back({tr("No browser's extension has connected yet"), std::nullopt, false});
    return lines;
  }
  for (const auto& [browser, version] : facts.seen) {
    // With no browser name and version "1.2" the English line reads "Your browser: the extension
    // 1.2 connected"; without a version the other template is used, so no gap is left in the
    // sentence.
    const std::string name = browser.empty() ? tr("Your browser") : browser;
    const std::string text =
        version.empty()
            ? intl::fill_placeholders(i18n::tr("{browser}: the extension connected"), {{"browser", name}})
            : intl::fill_placeholders(i18n::tr("{browser}: the extension {version} connected"),
                                      {{"browser", name}, {"version", version}});
    lines.push_back({text, std::nullopt, true});
  }
  return lines;
}

std::vector<IntegrationCheck> browser_integration_section(const settings::Settings& settings) {
  return browser_integration_section(settings, this_computer_facts());
}

}  // namespace extension
