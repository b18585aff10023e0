#pragma once
// The facts a problem report starts with (the system, the program's version and revision, the UI
// language, how this copy was installed) and the issue form's address that carries them. Nothing
// here reads settings, addresses or files of the user: no secret can reach the form.

#include <string>
#include <string_view>
#include <vector>

namespace help {

struct SystemInfoField {
  std::string label;  // the issue form's parameter name
  std::string value;
  bool operator==(const SystemInfoField&) const = default;
};

// The system's name and version from an os-release text (PRETTY_NAME, else NAME and VERSION) and
// the kernel's release, "Debian GNU/Linux 12 (bookworm), Linux 6.1.0-18-amd64". Pure.
[[nodiscard]] std::string os_version_text(std::string_view os_release, std::string_view kernel_release);

// os, os-version, version, language, install: always these five, in this order. The first call
// may detect the install kind; any thread.
[[nodiscard]] std::vector<SystemInfoField> system_information();

// The project's new-issue form with the fields as its query: "<repository>/issues/new?template=bug.yml"
// and "&label=value" for each, values form-encoded. Pure.
[[nodiscard]] std::string problem_report_address(std::string_view repository_address,
                                                 const std::vector<SystemInfoField>& fields);

// On a thread of its own ("report-problem"): the facts gathered and the form opened in the browser.
void start_problem_report();

}  // namespace help
