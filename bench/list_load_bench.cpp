// The list file's load at start (store::load_downloads_from: reading, the records, the repair
// against the disk) for the list files named on the command line, each loaded several times.
//
//   zd_list_load_bench <downloads.json>... [--times N]
//
// Prints, per file, the median wall time of a load, how many downloads it gave, and the peak
// resident memory of the process.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "store/store_file.h"

int main(int argc, char** argv) {
  int times = 5;
  std::vector<std::filesystem::path> files;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--times" && i + 1 < argc) {
      times = std::max(1, std::atoi(argv[++i]));
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.empty()) {
    std::fprintf(stderr, "usage: zd_list_load_bench <downloads.json>... [--times N]\n");
    return 2;
  }
  for (const auto& file : files) {
    std::vector<double> ms;
    std::size_t count = 0;
    for (int i = 0; i < times; ++i) {
      const auto began = std::chrono::steady_clock::now();
      const store::LoadedList loaded = store::load_downloads_from(file);
      ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
      count = loaded.items.size();
    }
    std::sort(ms.begin(), ms.end());
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("list load, %7zu downloads: %6.0f ms (median of %d), peak resident %ld MiB\n", count,
                ms[ms.size() / 2], times, usage.ru_maxrss / 1024);
  }
  return 0;
}
