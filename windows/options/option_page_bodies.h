#pragma once
// The page bodies built in this folder, one file each. UI thread, inside the Options window.
#include "windows/options/option_pages.h"

namespace options {

void file_types_page(PageContext& page);
void connection_page(PageContext& page);
void downloads_page(PageContext& page);
void dates_page(PageContext& page);
void archives_page(PageContext& page);

}  // namespace options
