#include "cli/full/full_commands.h"
#include "cli/run.h"

#include "cli/tests/fakes.h"
#include "testing/child_process.h"
#include "testing/nginx.h"
#include "testing/scoped_env.h"
#include "testing/temp_folder.h"
#include "tools/install/sources.h"
#include "tools/update/signature.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace cli {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

// Runs one command with the data folder in a temporary folder (or none at all).
class InstallCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"VORQ_DATA_DIR", "HOME", "XDG_DATA_HOME"}) {
      if (const char* v = std::getenv(name)) saved_.emplace_back(name, v);
      ::unsetenv(name);
    }
    sources_.system_programs = root_ / "system";
    fs::create_directories(*sources_.system_programs);
  }
  void TearDown() override {
    ::unsetenv("VORQ_DATA_DIR");
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  ToolRun run_with(const std::vector<std::string>& args, bool data_folder = true) {
    if (data_folder) ::setenv("VORQ_DATA_DIR", (root_ / "data").c_str(), 1);
    testing::CapturedConsole c;
    Services services;
    services.full_commands = run_full_command;
    services.console = &c.console;
    services.tool_sources = &sources_;
    const int status = run(args, services);
    ::unsetenv("VORQ_DATA_DIR");
    return {status, c.out.str(), c.err.str()};
  }
  const fixture::TempFolder folder_{"cli-tools"};
  const fs::path root_ = folder_.path();
  tools_install::ReleaseSources sources_;
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(InstallCommands, ReportTheProgramToRunOrTheFailure) {
  const auto without = run_with({"install-ytdlp"}, false);
  EXPECT_EQ(without.status, 1);
  EXPECT_EQ(without.err, "Error: no data folder\n");

  // Without a publisher key built in no release can be had: the system's program serves, found on
  // PATH as the window finds it, and the line says so rather than that it was verified.
  const auto on_path = root_ / "bin" / "yt-dlp";
  fs::create_directories(on_path.parent_path());
  fixture::write_text_file(on_path, "#!/bin/sh\necho 2024.01.02\n");
  fs::permissions(on_path, fs::perms::owner_all);
  {
    const fixture::ScopedEnv path("PATH", (root_ / "empty").string() + ":" + on_path.parent_path().string());
    auto found = sources_;
    found.system_programs.reset();
    found.ytdlp_key = tools_update::Verifier();
    std::swap(found, sources_);
    const auto text = run_with({"install-ytdlp"});
    std::swap(found, sources_);
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "using the system's yt-dlp 2024.01.02 (" + on_path.string() + ")\n");
  }

  const auto program = *sources_.system_programs / "yt-dlp";
  fixture::write_text_file(program, "#!/bin/sh\necho 2023.03.04\n");
  fs::permissions(program, fs::perms::owner_all);
  const auto text = run_with({"install-ytdlp"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "using the system's yt-dlp 2023.03.04 (" + program.string() + ")\n");
  const auto json = run_with({"--json", "install-ytdlp"});
  EXPECT_EQ(json.out, "{\"path\":\"" + program.string() + "\",\"tool\":\"yt-dlp\",\"version\":\"2023.03.04\"}\n");

  // Without a publisher key built in nothing is fetched, and the message says why.
  if (!tools_update::gallery_dl_verifier().has_key()) {
    const auto no_key = run_with({"install-gallery-dl"});
    EXPECT_EQ(no_key.status, 1);
    EXPECT_EQ(no_key.err,
              "Error: no publisher key for gallery-dl is built into this program, so its releases can't be verified\n");
  }
  // A release without its signature file is refused before anything is downloaded (or checked).
  sources_.gallery_dl_key = tools_update::verifier_for_key("a key");
  fixture::NginxServer nginx;
  sources_.gallery_dl_latest = nginx.url("/latest");
  fixture::write_text_file(nginx.root() / "latest",
                           R"({"tag_name": "v1.30.0", "assets": [{"name": "SHA256SUMS", "browser_download_url": ")" +
                               nginx.url("/SHA256SUMS") + R"("}]})");
  const auto refused = run_with({"--json", "install-gallery-dl"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "{\"error\":\"the release has no SHA256SUMS.sig\"}\n");
}

}  // namespace
}  // namespace cli
