#pragma once
// The page bodies built in this folder, one file each. UI thread, inside the Options window.
#include "windows/options/option_pages.h"

namespace options {

void integration_page(PageContext& page);
void file_types_page(PageContext& page);
void saveto_page(PageContext& page);
void connection_page(PageContext& page);
void downloads_page(PageContext& page);
void dates_page(PageContext& page);
void archives_page(PageContext& page);
void sounds_page(PageContext& page);

// The integration page's sub-dialogs: the capture keys, the download panels.
int keys_body(dialog::BodyContext& b, app::OptionsSubDialog& edited);
void apply_keys(const app::OptionsSubDialog& edited, settings::Settings& working);
int panels_body(dialog::BodyContext& b, app::OptionsSubDialog& edited);
void apply_panels(const app::OptionsSubDialog& edited, settings::Settings& working);
// The file types page's list of addresses left to the browser, one a line.
int addresses_body(dialog::BodyContext& b, app::OptionsSubDialog& edited);
void apply_addresses(const app::OptionsSubDialog& edited, settings::Settings& working);

// The browser integration test: its lines with their marks, "How to fix it" and "Set it up" for
// the first failing line, Close; its upkeep starts the set-up the body asked for and reads the
// lines again after a set-up run ended. Its answer writes nothing.
int browser_test_body(dialog::BodyContext& b, app::OptionsSubDialog& edited);
void browser_test_upkeep(app::OptionsForm& form);
void apply_nothing(const app::OptionsSubDialog& edited, settings::Settings& working);
// The sub-dialog the first page's "Test browser integration..." opens, its lines read now.
[[nodiscard]] app::OptionsSubDialog browser_test_dialog(const settings::Settings& working);

}  // namespace options
