// The list file's save with many downloads: the items' texts alone (store::stream_list_file into
// a sink that only counts, as the saver's text is made) and the whole save through store::save_list
// into a fresh data folder (the text streamed into the file, synced and renamed into place).
//
//   zd_list_save_bench [--rows N] [--times N] [--folder DIR] [--check]
//
// --check: first compares each row's text with its value tree's text (the file's layout of
// store::item_value) and stops at the first that differs.
//
// The rows are those bench/make_list.py writes (an address, a name, a place, sizes, a status, a
// category, the date added, an empty log); every eighth one also has a last try, an error, an
// entry in its log and a description. Prints the median of each timing, the bytes written and the
// peak resident memory of the process.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/url.h"
#include "settings/settings_json.h"
#include "store/list_json.h"
#include "store/store_file.h"

namespace {

std::vector<store::Item> make_rows(std::size_t count) {
  std::vector<store::Item> items;
  items.reserve(count);
  for (std::size_t i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    store::Item item;
    item.id = i;
    item.url = *url::Url::parse("http://127.0.0.1:9/f" + n + ".bin");
    item.file_name = "f" + n + ".bin";
    item.dest = "/dev/shm/zd-none/f" + n + ".bin";
    item.size = 102400;
    item.downloaded = 102400;
    item.status = store::DownloadStatus::complete;
    item.added = "Dec 18 10:00:00 2026";
    if (i % 8 == 0) {
      item.status = store::DownloadStatus::error;
      item.description = "from the feed \"night\"";
      item.last_try = "Dec 19 03:14:15 2026";
      item.error = "the server closed the connection";
      item.log = {{1797650055, "connection reset by peer"}};
    }
    items.push_back(std::move(item));
  }
  return items;
}

double median(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t rows = 1000000;
  int times = 3;
  std::filesystem::path folder = std::filesystem::temp_directory_path() / "zd-list-save-bench";
  bool check = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--rows" && i + 1 < argc) {
      rows = static_cast<std::size_t>(std::max(1L, std::atol(argv[++i])));
    } else if (arg == "--times" && i + 1 < argc) {
      times = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--folder" && i + 1 < argc) {
      folder = argv[++i];
    } else if (arg == "--check") {
      check = true;
    } else {
      std::fprintf(stderr, "usage: zd_list_save_bench [--rows N] [--times N] [--folder DIR] [--check]\n");
      return 2;
    }
  }
  const std::vector<store::Item> items = make_rows(rows);
  if (check) {
    for (const store::Item& item : items) {
      if (store::item_text(item) != settings::pretty_text(store::item_value(item), 2)) {
        std::fprintf(stderr, "row %llu: its text is not its tree's\n", static_cast<unsigned long long>(item.id));
        return 1;
      }
    }
    std::printf("each row's text is its tree's\n");
  }
  store::ListFile head;
  head.next_id = rows + 1;
  head.settings = settings::default_settings();
  const store::ItemAt item_at = [&items](std::size_t i) { return &items[i]; };

  std::vector<double> text_ms, save_ms;
  std::uint64_t bytes = 0;
  for (int t = 0; t < times; ++t) {
    bytes = 0;
    const auto began = std::chrono::steady_clock::now();
    const auto failed = store::stream_list_file(head, items.size(), item_at, [&bytes](std::string_view piece) {
      bytes += piece.size();
      return std::error_code{};
    });
    text_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    if (failed) {
      std::fprintf(stderr, "the text failed: %s\n", failed.message().c_str());
      return 1;
    }
  }
  for (int t = 0; t < times; ++t) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const auto began = std::chrono::steady_clock::now();
    const auto saved = store::save_list(folder / "downloads.json", head, items.size(), item_at);
    save_ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    if (!saved) {
      std::fprintf(stderr, "the save failed: %s\n", saved.error().text().c_str());
      return 1;
    }
  }
  std::filesystem::remove_all(folder);
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  std::printf("list save, %zu downloads, %llu bytes: text %.0f ms, whole save %.0f ms (medians of %d), peak resident %ld MiB\n",
              items.size(), static_cast<unsigned long long>(bytes), median(text_ms), median(save_ms), times,
              usage.ru_maxrss / 1024);
  return 0;
}
