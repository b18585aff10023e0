#include "crash/symbol_fetch.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/runtime.h"
#include "crash/symbols.h"
#include "engine/download.h"
#include "engine/files/state.h"
#include "testing/fixture_server.h"
#include "testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kVersion = "0.5.3";

// A zip of the given files (stored, so a test can spoil a file's bytes in place).
std::string make_zip(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string bytes(1 << 20, '\0');
  std::size_t used = 0;
  archive* writer = archive_write_new();
  archive_write_set_format_zip(writer);
  archive_write_set_options(writer, "zip:compression=store");
  archive_write_open_memory(writer, bytes.data(), bytes.size(), &used);
  for (const auto& [name, content] : files) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, name.c_str());
    archive_entry_set_filetype(entry, AE_IFREG);
    archive_entry_set_perm(entry, 0644);
    archive_entry_set_size(entry, static_cast<la_int64_t>(content.size()));
    archive_write_header(writer, entry);
    archive_write_data(writer, content.data(), content.size());
    archive_entry_free(entry);
  }
  archive_write_close(writer);
  archive_write_free(writer);
  bytes.resize(used);
  return bytes;
}

std::string fetched_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Fetch {
  const fixture::TempFolder folder{"zd-crash-fetch"};
  const fs::path data = folder.path();
  fixture::FixtureServer server;
  crash::CodeHost host;
  std::vector<std::pair<std::uint64_t, std::optional<std::uint64_t>>> calls;

  Fetch() { host = {.web_base = "http://127.0.0.1:" + std::to_string(server.port()), .repository = "owner/repo"}; }

  std::string archive_path() const {
    return "/owner/repo/releases/download/v" + std::string(kVersion) + "/" + crash::symbols::archive_name(kVersion);
  }

  std::expected<void, std::string> run(std::string version = kVersion) {
    rt::Runtime runtime;
    auto options = download::default_options();
    options.connections = 1;
    options.max_retries = 0;
    auto done = rt::block_on(runtime, crash::symbols::fetch_symbols(
                                          runtime, options, data, version,
                                          [this](std::uint64_t got, std::optional<std::uint64_t> total) {
                                            calls.emplace_back(got, total);
                                          },
                                          host));
    if (!done) return std::unexpected(std::string("the fetch task failed"));
    return *done;
  }
};

TEST(SymbolFetch, AddressOfTheRelease) {
  const crash::CodeHost host{.web_base = "https://example.test", .repository = "o/r"};
  EXPECT_EQ(crash::symbols::archive_url("0.5.2", host),
            "https://example.test/o/r/releases/download/v0.5.2/ZaroDownload-0.5.2-symbols-linux-x64.zip");
}

TEST(SymbolFetch, DownloadsUnpacksAndTidies) {
  Fetch fetch;
  const std::string debug = "debug file bytes";
  const std::string zip = make_zip({{".build-id/ab/cdef.debug", debug}, {"../evil.debug", "x"}});
  fetch.server.serve(fetch.archive_path(), fixture::Resource{.body = zip});

  const fs::path root = fetch.data / "symbols";
  const fs::path version = root / kVersion;
  fs::create_directories(root / "0.5.2" / "old");
  fs::create_directories(version);
  std::ofstream(version / "kept.txt") << "mine";
  const fs::path other_part = root / "ZaroDownload-0.5.2-symbols-linux-x64.zip.vorq.part";
  std::ofstream(other_part) << "part";

  const auto done = fetch.run();
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(fetched_text(version / ".build-id/ab/cdef.debug"), debug);
  EXPECT_TRUE(crash::symbols::symbols_present(fetch.data, kVersion));
  EXPECT_EQ(fetched_text(version / "kept.txt"), "mine") << "unpacked over, not emptied";
  EXPECT_FALSE(fs::exists(root / "0.5.2")) << "other versions go";
  EXPECT_TRUE(fs::exists(other_part)) << "files in the root stay";
  EXPECT_FALSE(fs::exists(root / crash::symbols::archive_name(kVersion))) << "no archive left behind";
  EXPECT_FALSE(fs::exists(root / "evil.debug"));
  EXPECT_FALSE(fs::exists(fetch.data / "evil.debug"));
  ASSERT_FALSE(fetch.calls.empty());
  EXPECT_EQ(fetch.calls.back().first, zip.size()) << "the last call carries the final numbers";
  EXPECT_EQ(fetch.calls.back().second, zip.size());
}

TEST(SymbolFetch, FailuresLeaveTheFoldersAlone) {
  struct Case {
    const char* name;
    bool serve;
    bool damage;
    const char* want;  // part of the failure text
  };
  const Case cases[] = {
      {"no symbols archive for the release", false, false, "404"},
      {"damaged archive", true, true, "damaged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fetch fetch;
    std::string zip = make_zip({{".build-id/ab/cdef.debug", std::string(4096, 'd')}});
    if (c.damage) zip[zip.find("dddd") + 100] = 'X';
    if (c.serve) fetch.server.serve(fetch.archive_path(), fixture::Resource{.body = zip});
    const fs::path old = fetch.data / "symbols" / "0.5.2";
    fs::create_directories(old);

    const auto done = fetch.run();
    ASSERT_FALSE(done);
    EXPECT_NE(done.error().find(c.want), std::string::npos) << done.error();
    EXPECT_FALSE(crash::symbols::symbols_present(fetch.data, kVersion));
    EXPECT_EQ(fs::exists(old), !c.serve) << "tidying follows only a finished download";
    EXPECT_FALSE(fs::exists(fetch.data / "symbols" / crash::symbols::archive_name(kVersion)));
  }
}

TEST(SymbolFetch, ResumesAnUnfinishedDownload) {
  Fetch fetch;
  const std::string zip = make_zip({{".build-id/ab/cdef.debug", std::string(200'000, 'd')}});
  fetch.server.serve(fetch.archive_path(),
                     fixture::Resource{.body = zip, .etag = "\"v1\"", .drop_after = zip.size() / 2});
  ASSERT_FALSE(fetch.run());
  const fs::path archive = fetch.data / "symbols" / crash::symbols::archive_name(kVersion);
  ASSERT_TRUE(fs::exists(state::state_file_path(archive)));
  EXPECT_GT(fetch.calls.back().first, 0u) << "the failed download's last numbers";

  fetch.server.serve(fetch.archive_path(), fixture::Resource{.body = zip, .etag = "\"v1\""});
  fetch.server.reset_counters();
  const auto done = fetch.run();
  ASSERT_TRUE(done) << done.error();
  EXPECT_TRUE(crash::symbols::symbols_present(fetch.data, kVersion));
  const auto requests = fetch.server.requests();
  ASSERT_FALSE(requests.empty());
  EXPECT_TRUE(requests.front().header("Range")) << "resumed, not started again";
}

TEST(SymbolFetch, SymbolsRootThatCannotBeMadeStartsNoDownload) {
  Fetch fetch;
  std::ofstream(fetch.data / "symbols") << "a file in the folder's place";
  const auto done = fetch.run();
  ASSERT_FALSE(done);
  EXPECT_NE(done.error().find("symbols"), std::string::npos) << done.error();
  EXPECT_TRUE(fetch.server.requests().empty());
  EXPECT_TRUE(fetch.calls.empty());
}

TEST(SymbolFetch, VersionThatIsNoPlainNameIsRefused) {
  Fetch fetch;
  for (const char* version : {"", ".", "..", "../x", "a/b", "a\\b"}) {
    SCOPED_TRACE(version);
    EXPECT_FALSE(fetch.run(version));
  }
  EXPECT_TRUE(fetch.server.requests().empty());
  EXPECT_FALSE(fs::exists(fetch.data / "symbols"));
}

}  // namespace
