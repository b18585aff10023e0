#pragma once
// Shared pieces of the store tests: the private folder of this test process, a fresh folder per
// test, sample records and the child side of the kill test.

#include <filesystem>
#include <string>
#include <vector>

#include "store/list_records.h"

namespace zdtest {

void set_root(const std::filesystem::path& root);
// A new empty folder under the process's private folder.
std::filesystem::path fresh_folder(const std::string& name);

// A list holding every record kind with non-default values.
store::ListFile sample_list();
store::Item sample_item(std::uint64_t id);
// Items whose texts need every escape, hold non-ASCII and bytes that are not UTF-8, with numbers at
// their ends, empty and many-element lists and the sub-records written through their trees.
std::vector<store::Item> odd_items();

// Version marks are kept in `next_id`, above every sample id (a next id at or below an id in use
// is moved past it on loading): version v is stored as kVersionBase + v.
inline constexpr std::uint64_t kVersionBase = 100;

// Child of the kill test: saves versions 1, 2, 3... of a list to `path` with the saver thread,
// writing each version number and a line feed to `out` once its write has finished. Returns only
// on a failure.
int run_save_loop(const char* path, int out);

}  // namespace zdtest
