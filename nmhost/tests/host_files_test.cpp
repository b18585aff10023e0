// What the host keeps in the data folder (its capped log, the extension-seen marker), which
// program it starts, and its registration with the browsers in a temporary home.
#include "nmhost/callers.h"
#include "nmhost/extension_seen.h"
#include "nmhost/hand_off.h"
#include "nmhost/host_log.h"
#include "nmhost/registration.h"

#include "testing/child_process.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// Removes the folder in its destructor, so it goes away even when a failed ASSERT leaves the test
// early. Declare it before anything that uses its path, and don't copy it: each copy would delete
// the same folder.
struct TempFolder {
  fs::path path = fixture::make_temp_folder("zd-nmhost");
  ~TempFolder() { fs::remove_all(path); }
};

TEST(HostLog, SubjectsAndTheSizeCap) {
  // The rows fix how the subject is put together. A tab or line break in a name becomes a space
  // ("a\tb\nc.zip" gives "a b c.zip"), which keeps an entry on one line. A site of blanks counts
  // as no site, and a private window drops both site and name, even though the row passes "h" and
  // "n".
  const struct {
    const char* browser;
    const char* site;
    const char* name;
    bool is_private;
    const char* want;
  } cases[] = {
      {"Google Chrome", "h.test", "a.zip", false, "browser integration: Google Chrome keeps a.zip from h.test: why"},
      {"", "h.test", "", false, "browser integration: a browser keeps a download from h.test: why"},
      {"Opera", "", "a\tb\nc.zip", false, "browser integration: Opera keeps a b c.zip: why"},
      {"Opera", "   ", "", false, "browser integration: Opera keeps a download: why"},
      {"Opera", "h", "n", true, "browser integration: Opera keeps a download from a private window: why"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(nmhost::decline_log_text(c.browser, c.site, c.name, "why", c.is_private), c.want);
  }
  // The limit is exact: 300 characters come back as 200, with nothing added to mark the cut.
  EXPECT_EQ(nmhost::log_safe_text(std::string(300, 'x'), 200).size(), 200u);

  TempFolder dir;
  const fs::path logs = dir.path / "logs";
  // The logs folder doesn't exist yet, so the append has to create it. The cap of 64 bytes is
  // small enough that two entries must pass it: from the "Z" on, "first" takes 34 bytes and
  // "second" 35, which is 69 before their times are counted.
  nmhost::append_log_line(logs, "first", 64);
  const std::string line = fixture::read_text_file(logs / "nmhost.log");
  EXPECT_TRUE(line.ends_with("Z  INFO nmhost vorq_nmhost: first\n")) << line;
  // The time differs on each run, so only its shape is checked: a four-digit year, then a dash.
  EXPECT_EQ(line[4], '-');
  nmhost::append_log_line(logs, "second", 64);  // the file passed the cap: it moves aside
  nmhost::append_log_line(logs, "third", 64);
  EXPECT_NE(fixture::read_text_file(logs / "nmhost.log.1").find("second"), std::string::npos);
  EXPECT_NE(fixture::read_text_file(logs / "nmhost.log").find("third"), std::string::npos);
  EXPECT_FALSE(fs::exists(logs / "vorq.log"));
}

TEST(ExtensionSeen, OneLinePerBrowserLatestLast) {
  TempFolder dir;
  const fs::path file = dir.path / "extension-seen";
  nmhost::mark_extension_seen_in(dir.path, "Google Chrome", "1.4.0");
  EXPECT_EQ(fixture::read_text_file(file), "Google Chrome\t1.4.0\n");
  // An untidy file on purpose: a Windows line end, an empty line and a browser without a version.
  // Its last line already equals the next call's pair, so that call has nothing to change.
  fixture::write_text_file(file, "Opera\t2\r\n\r\nMozilla Firefox\nGoogle Chrome\t1.4.0\n");
  // An unchanged write time shows that neither call below rewrote the file: the first repeats the
  // last line, the second has no browser name while a record already exists.
  const auto before = fs::last_write_time(file);
  nmhost::mark_extension_seen_in(dir.path, "Google Chrome", "1.4.0");
  nmhost::mark_extension_seen_in(dir.path, "", "9");
  EXPECT_EQ(fs::last_write_time(file), before);
  nmhost::mark_extension_seen_in(dir.path, "Opera", "3");
  // A real change rewrites the whole file: Opera's old line goes and its new one is added last,
  // the empty line is dropped, and the entry without a version gains its tab.
  EXPECT_EQ(fixture::read_text_file(file), "Mozilla Firefox\t\nGoogle Chrome\t1.4.0\nOpera\t3\n");
  // Bytes that aren't valid UTF-8 make the old content unusable; the next mark starts the record
  // anew instead of failing.
  fixture::write_text_file(file, "\xFF\xFE bad");
  nmhost::mark_extension_seen_in(dir.path, "Opera", "3");
  EXPECT_EQ(fixture::read_text_file(file), "Opera\t3\n");
  // Saved whole: no temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

  TempFolder fresh;
  // With no record yet, even an empty name is written, as a lone tab, and the missing data folder
  // is created. This differs from the empty name above, which left an existing record alone.
  nmhost::mark_extension_seen_in(fresh.path / "data", "", "");
  EXPECT_EQ(fixture::read_text_file(fresh.path / "data" / "extension-seen"), "\t\n");
}

TEST(ProgramToStart, AppPathOnlyWhenSafelyOwned) {
  TempFolder dir;
  const fs::path program = dir.path / "my-zaro";
  fixture::write_text_file(program, "#!/bin/sh\n");
  fs::permissions(program, fs::perms::owner_all);
  // The fallback is never created here: the function returns this path without requiring the file
  // to exist.
  const fs::path beside = dir.path / "zarodownload";
  EXPECT_EQ(nmhost::program_to_start(dir.path), beside);

  // The spaces and the line end around the path are there to be trimmed.
  fixture::write_text_file(dir.path / "app-path", "  " + program.string() + "\n");
  // Sets the exact mode, so the result doesn't depend on the umask of whoever runs the test.
  fs::permissions(dir.path / "app-path", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(nmhost::program_to_start(dir.path), program);

  fs::permissions(program, fs::perms::others_write, fs::perm_options::add);
  EXPECT_EQ(nmhost::program_to_start(dir.path), beside);  // anyone could replace the program
  // Each permission is put back before the next check, so that a refusal has one cause only.
  fs::permissions(program, fs::perms::others_write, fs::perm_options::remove);
  fs::permissions(dir.path / "app-path", fs::perms::group_write, fs::perm_options::add);
  EXPECT_EQ(nmhost::program_to_start(dir.path), beside);  // anyone in the group could redirect it
  fs::permissions(dir.path / "app-path", fs::perms::group_write, fs::perm_options::remove);
  fixture::write_text_file(dir.path / "app-path", "relative/zaro");
  EXPECT_EQ(nmhost::program_to_start(dir.path), beside);
  // Blank content trims to an empty path, which counts as no choice at all.
  fixture::write_text_file(dir.path / "app-path", "   \n");
  EXPECT_EQ(nmhost::program_to_start(dir.path), beside);
}

TEST(StartDetached, NewSessionAndNullStreams) {
  TempFolder dir;
  const fs::path report = dir.path / "report";
  const fs::path program = dir.path / "program";
  // The script reports through descriptor 3, leaving 0, 1 and 2 as the host set them. Inside
  // $(...) the shell's $$ is still the script's own process, so readlink looks at the script's
  // streams and not at the pipe of the substitution.
  fixture::write_text_file(program, "#!/bin/sh\nexec 3>" + report.string() +
                                        "\nps -o sid= -p $$ >&3\nfor f in 0 1 2; do l=$(readlink /proc/$$/fd/$f); echo $l >&3; done\n");
  fs::permissions(program, fs::perms::owner_all);
  const auto pid = nmhost::start_detached(program);
  ASSERT_TRUE(pid) << pid.error();
  int status = 0;
  // The returned pid is a direct child of this process, so it can be waited for; the report is
  // complete only after that.
  ASSERT_EQ(::waitpid(*pid, &status, 0), *pid);
  const std::string text = fixture::read_text_file(report);
  EXPECT_NE(text.find(std::to_string(*pid)), std::string::npos) << text;  // it leads its own session
  EXPECT_TRUE(text.ends_with("/dev/null\n/dev/null\n/dev/null\n")) << text;

  // A program that can't be executed comes back as an error with the system's reason, not as a pid
  // whose child then fails.
  const auto missing = nmhost::start_detached(dir.path / "absent");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "cannot start " + (dir.path / "absent").string() + ": No such file or directory");
}

TEST(Callers, OnlyTheProgramsOwnExtension) {
  const std::string origin = nmhost::chrome_origin(nmhost::kExtensionId);
  EXPECT_TRUE(nmhost::is_extension_id(nmhost::kExtensionId));
  EXPECT_EQ(nmhost::known_extension_ids(), std::vector<std::string>{std::string(nmhost::kExtensionId)});
  // Matching is exact: an origin without its final slash or with a leading space is refused.
  // Chromium browsers pass the origin first, perhaps followed by a window argument; Firefox passes
  // the manifest's path and then the add-on id, so the id alone is refused.
  const struct {
    std::vector<std::string> arguments;
    bool accepted;
  } cases[] = {
      {{origin}, true},
      {{origin, "--parent-window=0"}, true},
      {{origin.substr(0, origin.size() - 1)}, false},
      {{" " + origin}, false},
      {{nmhost::chrome_origin("EDGE_ADDONS_ID_PENDING")}, false},
      {{"/home/u/.mozilla/native-messaging-hosts/com.zarodownload.host.json", std::string(nmhost::kFirefoxAddonId)}, true},
      {{std::string(nmhost::kFirefoxAddonId)}, false},
      {{}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(nmhost::accepted_caller(c.arguments), c.accepted);
}

TEST(Registration, WritesIntoEachBrowserFolderAndRemovesOnlyItsOwn) {
  TempFolder home;
  const fs::path host = home.path / "bin" / "zarodownload-nmhost";
  // Every folder derives from the temporary home, so the real browsers' settings aren't touched.
  // The host file itself is never created, and registering succeeds without it.
  nmhost::RegistrationPlaces places{host, browsers::manifest_folders(home.path, home.path / ".config")};
  const auto done = nmhost::register_host(places);
  ASSERT_TRUE(done) << done.error();
  EXPECT_TRUE(done->starts_with("registered com.zarodownload.host for Chrome, Edge, Brave, Helium and the other "
                                "Chromium browsers (" + (home.path / ".config/google-chrome/NativeMessagingHosts/").string()));
  const fs::path chrome = home.path / ".config/google-chrome/NativeMessagingHosts/com.zarodownload.host.json";
  const fs::path firefox = home.path / ".mozilla/native-messaging-hosts/com.zarodownload.host.json";
  EXPECT_EQ(fixture::read_text_file(chrome),
            "{\n  \"allowed_origins\": [\n    \"chrome-extension://pajmgonhoklmehhpikafppegkhejcdlg/\"\n  ],\n"
            "  \"description\": \"Zaro Download\",\n  \"name\": \"com.zarodownload.host\",\n  \"path\": \"" +
                host.string() + "\",\n  \"type\": \"stdio\"\n}");
  EXPECT_NE(fixture::read_text_file(firefox).find("\"allowed_extensions\": [\n    \"{5b0c2f3e"), std::string::npos);
  // None of these browsers has a folder in the new home: registering creates them all.
  for (const auto* folder : {".config/chromium", ".config/microsoft-edge", ".config/BraveSoftware/Brave-Browser"}) {
    EXPECT_TRUE(fs::exists(home.path / folder / "NativeMessagingHosts/com.zarodownload.host.json")) << folder;
  }
  ASSERT_TRUE(nmhost::register_host(places));  // twice is fine

  // Another copy's manifest and the browser's own files stay.
  fixture::write_text_file(home.path / ".config/chromium/NativeMessagingHosts/com.zarodownload.host.json",
                           R"({"path":"/opt/other/zarodownload-nmhost"})");
  fixture::write_text_file(home.path / ".mozilla/profiles.ini", "[General]\n");
  EXPECT_EQ(nmhost::unregister_host(places).value(), "unregistered com.zarodownload.host");
  EXPECT_FALSE(fs::exists(chrome));
  // Removing the manifest also removes the folders left empty above it, while .mozilla stays
  // because profiles.ini is in it.
  EXPECT_FALSE(fs::exists(home.path / ".config/google-chrome"));
  EXPECT_FALSE(fs::exists(firefox));
  EXPECT_TRUE(fs::exists(home.path / ".mozilla/profiles.ini"));
  EXPECT_TRUE(fs::exists(home.path / ".config/chromium/NativeMessagingHosts/com.zarodownload.host.json"));
  // Nothing of its own is left by now, and the answer is still a success.
  EXPECT_EQ(nmhost::unregister_host(places).value(), "unregistered com.zarodownload.host");

  // A portable copy writes nothing outside its folder.
  fs::create_directories(host.parent_path() / "data");
  // The "data" folder beside the host is what turns on portable mode, so this check has to come
  // after the normal registrations.
  const auto portable = nmhost::register_host(places);
  ASSERT_FALSE(portable);
  EXPECT_TRUE(portable.error().starts_with("portable mode: "));
}

TEST(Registration, LookUpAnswersWhatTheBrowsersFind) {
  TempFolder home;
  const auto user = browsers::manifest_folders(home.path, home.path / ".config");
  const auto system = browsers::manifest_folders(home.path / "system", home.path / "system/etc");
  // Exists as an empty file, which is enough to count as present; `gone` below is never created.
  const fs::path here = home.path / "bin" / "zarodownload-nmhost";
  fs::create_directories(here.parent_path());
  fixture::write_text_file(here, "");
  const fs::path gone = home.path / "old" / "zarodownload-nmhost";
  const auto manifest = [](const fs::path& folder, const fs::path& host) {
    fs::create_directories(folder);
    fixture::write_text_file(nmhost::manifest_in(folder), "{\"path\": \"" + host.string() + "\"}");
  };
  using State = nmhost::HostRegistration::State;
  struct Case {
    const char* name;
    std::vector<std::pair<fs::path, fs::path>> manifests;  // (folder, host named)
    nmhost::HostRegistration want;
  };
  // One manifest naming a present program is enough for Working, even if an earlier one names a
  // missing program. Otherwise the last missing program in look-up order is reported, with the
  // system's folders after the user's. The indexes rely on the order of manifest_folders: 0 is
  // Chrome, 1 Chromium, 4 Firefox.
  const Case cases[] = {
      {"nothing registered", {}, {State::NotRegistered, {}}},
      {"Chrome's names a missing program, Firefox's a present one",
       {{user[0].folder, gone}, {user[4].folder, here}}, {State::Working, {}}},
      {"both missing: Firefox's is the last looked at",
       {{user[0].folder, gone}, {system[4].folder, gone / "firefox"}}, {State::HostMissing, gone / "firefox"}},
      {"the system's Chromium folder after the user's",
       {{user[1].folder, gone / "user"}, {system[1].folder, gone / "system"}}, {State::HostMissing, gone / "system"}},
      {"a manifest that names no program is skipped", {{user[2].folder, fs::path()}}, {State::NotRegistered, {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& [folder, host] : c.manifests) {
      // An empty host stands for a manifest without any "path" key, which is not the same as one
      // with an empty path.
      if (host.empty()) {
        fs::create_directories(folder);
        fixture::write_text_file(nmhost::manifest_in(folder), "{}");
      } else {
        manifest(folder, host);
      }
    }
    EXPECT_EQ(nmhost::registered_messaging_host(user, system), c.want);
    // The cases share one home, so a manifest left behind would leak into the next: the last case
    // would then find a missing host instead of nothing registered.
    for (const auto& [folder, host] : c.manifests) fs::remove(nmhost::manifest_in(folder));
  }
}

}  // namespace
