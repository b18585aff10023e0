/*
 * Checks what parse_command_line makes of argument lists that leave out the program name; no
 * command is run. The result holds either a Cli or a ParseExit with a status, a choice of stream
 * and a text, and parse_ok and parse_exit each take out one of the two and report a failure on the
 * other. The first tests read the fields of the parsed command. The table kExitCases then pins
 * status, stream and first line for input that ends the run at once, and the last tests look at
 * whole error pages and parts of the help.
 */
#include "cli/parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cli {
namespace {

using Args = std::vector<std::string>;

// ADD_FAILURE is used because the fatal gtest macros need a function that returns void. After a
// failure the caller gets a default Cli, and a std::get for a command it does not hold then
// throws, which gtest reports as well.
Cli parse_ok(const Args& args) {
  auto parsed = parse_command_line(args);
  if (auto* exit = std::get_if<ParseExit>(&parsed)) {
    ADD_FAILURE() << "parse failed: " << exit->text;
    return {};
  }
  return std::get<Cli>(parsed);
}

// The mirror of parse_ok: arguments that parse are the failure here, and the caller goes on with
// an empty ParseExit.
ParseExit parse_exit(const Args& args) {
  auto parsed = parse_command_line(args);
  if (auto* exit = std::get_if<ParseExit>(&parsed)) return *exit;
  ADD_FAILURE() << "parse succeeded";
  return {};
}

// The first line of an error page, without "error: ".
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(Parser, GetDefaults) {
  const auto cli = parse_ok({"get", "http://127.0.0.1/a.bin"});
  EXPECT_FALSE(cli.json);
  const auto& get = std::get<Get>(cli.command);
  EXPECT_EQ(get.url.href(), "http://127.0.0.1/a.bin");
  EXPECT_EQ(get.output, ".");
  EXPECT_EQ(get.connections, 8u);
  EXPECT_TRUE(get.headers.empty());
  EXPECT_FALSE(get.checksum);
  EXPECT_EQ(get.dns.kind, dns::DnsConfig::Kind::System);
  // Unset, which is not the same as the empty name that GetOptions passes.
  EXPECT_FALSE(get.adapter);
  EXPECT_FALSE(get.direct);
}

TEST(Parser, GetOptions) {
  // 128 is the highest count allowed; 129 is refused in the table of exits. The short and the long
  // spelling of the header option add to the same list.
  const auto cli = parse_ok({"get", "https://example.com/f", "-o", "out", "-c", "128", "-H", "A: 1, 2", "--header",
                             "B: 2", "--checksum", "crc32:0a0b0c0d", "--dns", "quad9-tls", "--adapter", "", "--direct"});
  const auto& get = std::get<Get>(cli.command);
  EXPECT_EQ(get.output, "out");
  EXPECT_EQ(get.connections, 128u);
  // A comma does not split a header, unlike the numbers of --files. The texts are kept as typed;
  // the get command splits them into name and value later.
  EXPECT_EQ(get.headers, (std::vector<std::string>{"A: 1, 2", "B: 2"}));
  ASSERT_TRUE(get.checksum);
  // The prefix names the algorithm, and the eight hex digits after it are the four bytes of a
  // CRC32.
  EXPECT_EQ(get.checksum->algo, verify::HashAlgo::Crc32);
  // One word carries both the provider and the protocol: quad9-tls sets the kind and also the
  // label.
  EXPECT_EQ(get.dns.kind, dns::DnsConfig::Kind::Tls);
  EXPECT_EQ(get.dns.label, "Quad9 (tls)");
  // An empty adapter is accepted and kept as a value, whereas an empty --output is an error.
  EXPECT_EQ(get.adapter, std::optional<std::string>(""));
  EXPECT_TRUE(get.direct);
}

TEST(Parser, JsonOnEitherSide) {
  // The flag takes no value, so the word after it must still be read as the command or its
  // argument.
  for (const auto& args : {Args{"--json", "get", "http://h/x"}, Args{"get", "http://h/x", "--json"}}) {
    const auto cli = parse_ok(args);
    EXPECT_TRUE(cli.json);
    EXPECT_EQ(std::get<Get>(cli.command).url.href(), "http://h/x");
  }
}

// The running app's data folder, for a service started with --data: before or after the command.
TEST(Parser, DataFolderOnEitherSide) {
  // Covers both ways to write the value, as the next word and after an equals sign, on either side
  // of the command and next to other options.
  for (const auto& args : {Args{"--data", "/srv/zd", "status"}, Args{"--data=/srv/zd", "status"},
                           Args{"status", "--data", "/srv/zd"}, Args{"--json", "pause", "3", "--data=/srv/zd"}}) {
    SCOPED_TRACE(args.front());
    EXPECT_EQ(parse_ok(args).data, std::filesystem::path("/srv/zd"));
  }
  EXPECT_FALSE(parse_ok({"status"}).data);
}

TEST(Parser, OtherCommands) {
  // No ids is valid and gives an empty list; what that means is left to the command.
  EXPECT_TRUE(std::get<Pause>(parse_ok({"pause"}).command).ids.empty());
  EXPECT_EQ(std::get<Pause>(parse_ok({"pause", "3", "7", "9"}).command).ids, (std::vector<std::uint64_t>{3, 7, 9}));
  // A leading plus sign is accepted and dropped, so +1 is the id 1.
  EXPECT_EQ(std::get<Delete>(parse_ok({"delete", "+1"}).command).ids, (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(std::get<Api>(parse_ok({"api", "on"}).command).state, "on");
  EXPECT_EQ(std::get<Api>(parse_ok({"api", "off"}).command).state, "off");

  const auto tg = std::get<TorrentGet>(parse_ok({"torrent-get", "magnet:?xt=x"}).command);
  EXPECT_EQ(tg.output, ".");
  // Without --files the list is unset and not empty, so the command can tell "nothing chosen" from
  // a choice.
  EXPECT_FALSE(tg.files);
  // --files may be repeated, unlike --output, and each use may hold several numbers: 0,2 followed
  // by 5 gives 0, 2, 5 in that order.
  const auto tf = std::get<TorrentGet>(parse_ok({"torrent-get", "S", "--files", "0,2", "--files", "5"}).command);
  EXPECT_EQ(tf.files, (std::vector<std::uint64_t>{0, 2, 5}));

  // The address is not checked here: a bare U passes, while get refuses text that is not an
  // absolute URL.
  const auto vg = std::get<VideoGet>(parse_ok({"video-get", "U"}).command);
  EXPECT_EQ(vg.format, "b");
  EXPECT_EQ(vg.subs, "none");
  EXPECT_EQ(vg.output, ".");
  EXPECT_FALSE(vg.auto_subs);
  EXPECT_FALSE(vg.embed_subs);

  // The default format differs from that of video-get, so the two must not be merged. Counting
  // starts at 1, and a missing count stays unset.
  const auto pg = std::get<PlaylistGet>(parse_ok({"playlist-get", "U"}).command);
  EXPECT_EQ(pg.format, "bv*+ba/b");
  EXPECT_EQ(pg.from, 1u);
  EXPECT_FALSE(pg.count);
  const auto pi = std::get<PlaylistInfo>(parse_ok({"playlist-info", "U", "--from", "5", "--count", "10"}).command);
  EXPECT_EQ(pi.from, 5u);
  EXPECT_EQ(pi.count, std::optional<std::uint64_t>(10));

  const auto r = std::get<Resume>(parse_ok({"resume", "a.bin.vorq.json"}).command);
  EXPECT_EQ(r.state, "a.bin.vorq.json");
  EXPECT_EQ(r.connections, 8u);
  EXPECT_TRUE(r.headers.empty());
  EXPECT_FALSE(r.direct);

  // torrent-create has no default output; leaving -o out is one of the error cases below.
  const auto tc = std::get<TorrentCreate>(parse_ok({"torrent-create", "dir", "-o", "x.torrent"}).command);
  EXPECT_EQ(tc.path, "dir");
  EXPECT_EQ(tc.output, "x.torrent");
  EXPECT_EQ(std::get<GalleryGet>(parse_ok({"gallery-get", "U", "--limit", "3"}).command).limit,
            std::optional<std::uint64_t>(3));
  // These commands are checked by their type alone, as they are given no arguments.
  EXPECT_TRUE(std::holds_alternative<Status>(parse_ok({"status"}).command));
  EXPECT_TRUE(std::holds_alternative<Pair>(parse_ok({"pair"}).command));
  EXPECT_TRUE(std::holds_alternative<InstallGalleryDl>(parse_ok({"install-gallery-dl"}).command));
}

// One command line that ends in the parser. The first line is enough to tell the cases apart; the
// layout of whole pages is checked separately.
struct ExitCase {
  const char* name;
  Args args;
  int status;
  bool to_stdout;
  std::string first;  // the first line of what is printed
};

// Status 0 goes with standard output and status 2 with standard error in each row. An empty
// command line prints help yet counts as an error. 129 is a number outside the range while x is no
// number, so their messages differ. Sixty-four hex digits would fit SHA-256, but the md5 prefix
// demands 32. -V counts only before a command. The byte 0xff cannot occur in UTF-8. The version
// rows repeat the program's version and change with it.
const ExitCase kExitCases[] = {
    {"no arguments: help as an error", {}, 2, false, "ZARO Download command line"},
    {"json alone", {"--json"}, 2, false, "error: 'zarodownload-cli' requires a subcommand but one was not provided"},
    {"unknown command", {"fetch"}, 2, false, "error: unrecognized subcommand 'fetch'"},
    {"data without a folder", {"--data"}, 2, false,
     "error: a value is required for '--data <FOLDER>' but none was supplied"},
    {"data twice", {"--data", "a", "status", "--data", "b"}, 2, false,
     "error: the argument '--data <FOLDER>' cannot be used multiple times"},
    {"unknown option", {"get", "http://h/", "--bogus"}, 2, false, "error: unexpected argument '--bogus' found"},
    {"surplus positional", {"get", "http://h/", "extra"}, 2, false, "error: unexpected argument 'extra' found"},
    {"version", {"-V"}, 0, true, "zarodownload-cli 0.5.2"},
    {"long version", {"--version"}, 0, true, "zarodownload-cli 0.5.2"},
    {"version after a command", {"get", "-V"}, 2, false, "error: unexpected argument '-V' found"},
    {"connections 0", {"get", "http://h/", "-c", "0"}, 2, false,
     "error: invalid value '0' for '--connections <CONNECTIONS>': 0 is not in 1..=128"},
    {"connections 129", {"get", "http://h/", "-c", "129"}, 2, false,
     "error: invalid value '129' for '--connections <CONNECTIONS>': 129 is not in 1..=128"},
    {"connections x", {"get", "http://h/", "--connections", "x"}, 2, false,
     "error: invalid value 'x' for '--connections <CONNECTIONS>': invalid digit found in string"},
    {"relative url", {"get", "not-a-url"}, 2, false,
     "error: invalid value 'not-a-url' for '<URL>': relative URL without a base"},
    {"output twice", {"get", "http://h/", "-o", "a", "-o", "b"}, 2, false,
     "error: the argument '--output <OUTPUT>' cannot be used multiple times"},
    {"flag twice", {"get", "http://h/", "--direct", "--direct"}, 2, false,
     "error: the argument '--direct' cannot be used multiple times"},
    {"missing url", {"get"}, 2, false, "error: the following required arguments were not provided:"},
    {"torrent-create without output", {"torrent-create", "p"}, 2, false,
     "error: the following required arguments were not provided:"},
    {"empty output", {"torrent-get", "S", "--output", ""}, 2, false,
     "error: a value is required for '--output <OUTPUT>' but none was supplied"},
    {"option without value", {"get", "http://h/", "-o"}, 2, false,
     "error: a value is required for '--output <OUTPUT>' but none was supplied"},
    {"bad file number", {"torrent-get", "S", "--files", "x"}, 2, false,
     "error: invalid value 'x' for '--files <FILES>': invalid digit found in string"},
    {"bad id", {"pause", "x"}, 2, false, "error: invalid value 'x' for '[IDS]...': invalid digit found in string"},
    {"api yes", {"api", "yes"}, 2, false, "error: invalid value 'yes' for '<STATE>'"},
    {"bad checksum", {"get", "http://h/", "--checksum", "zz"}, 2, false,
     "error: invalid value 'zz' for '--checksum <CHECKSUM>': not a checksum (hex MD5, SHA-1, SHA-256, SHA-512 or "
     "CRC32)"},
    {"md5 with 64 digits", {"get", "http://h/", "--checksum", "md5:" + std::string(64, 'a')}, 2, false,
     "error: invalid value 'md5:" + std::string(64, 'a') +
         "' for '--checksum <CHECKSUM>': not a checksum (hex MD5, SHA-1, SHA-256, SHA-512 or CRC32)"},
    {"nextdns plain", {"get", "http://h/", "--dns", "nextdns-plain"}, 2, false,
     "error: invalid value 'nextdns-plain' for '--dns <DNS>': NextDNS isn't offered as plain"},
    {"help", {"--help"}, 0, true,
     "ZARO Download command line: downloads, videos and torrents without the window, and the running app's "
     "automation API. Guide: https://zaro.example/help/command-line.html"},
    {"json and help", {"--json", "--help"}, 0, true,
     "ZARO Download command line: downloads, videos and torrents without the window, and the running app's "
     "automation API. Guide: https://zaro.example/help/command-line.html"},
    {"short help", {"-h"}, 0, true, "ZARO Download command line"},
    {"help command", {"help"}, 0, true, "ZARO Download command line"},
    {"help get", {"help", "get"}, 0, true, "Download a URL. Ctrl+C pauses; continue later with `resume`"},
    {"get --help", {"get", "--help"}, 0, true, "Download a URL. Ctrl+C pauses; continue later with `resume`"},
    {"help of an unknown command", {"help", "nope"}, 2, false, "error: unrecognized subcommand 'nope'"},
    {"invalid utf-8 text", {"video-info", "\xff"}, 2, false, "error: invalid UTF-8 was detected"},
};

TEST(Parser, Exits) {
  for (const auto& c : kExitCases) {
    // Puts the row's name into each failure message, since the line number is the same for all
    // rows.
    SCOPED_TRACE(c.name);
    const auto exit = parse_exit(c.args);
    EXPECT_EQ(exit.status, c.status);
    EXPECT_EQ(exit.to_stdout, c.to_stdout);
    // If the text has no newline, find returns npos and substr keeps all of it. On a mismatch the
    // full page is printed.
    EXPECT_EQ(first_line(exit.text), c.first) << exit.text;
  }
}

TEST(Parser, ErrorPageFrame) {
  // Two letters are swapped, which is close enough to --output to bring the tip. The order is
  // fixed: message, tip, usage, then the pointer to --help, with blank lines between.
  const auto exit = parse_exit({"get", "http://h/", "--outptu", "x"});
  EXPECT_EQ(exit.text,
            "error: unexpected argument '--outptu' found\n"
            "\n"
            "  tip: a similar argument exists: '--output'\n"
            "\n"
            "Usage: zarodownload-cli get [OPTIONS] <URL>\n"
            "\n"
            "For more information, try '--help'.\n");
  // The path was given, so only --output is listed as missing. In the usage line it stands outside
  // [OPTIONS] because it is required.
  const auto missing = parse_exit({"torrent-create", "p"});
  EXPECT_EQ(missing.text,
            "error: the following required arguments were not provided:\n"
            "  --output <OUTPUT>\n"
            "\n"
            "Usage: zarodownload-cli torrent-create [OPTIONS] --output <OUTPUT> <PATH>\n"
            "\n"
            "For more information, try '--help'.\n");
  // A wrong value lists the allowed ones and, unlike the two pages above, shows no usage line.
  const auto api = parse_exit({"api", "yes"});
  EXPECT_EQ(api.text,
            "error: invalid value 'yes' for '<STATE>'\n"
            "  [possible values: on, off]\n"
            "\n"
            "For more information, try '--help'.\n");
  // Only the tip is searched for, so the rest of this page may change without breaking the test.
  const auto typo = parse_exit({"staus"});
  EXPECT_NE(typo.text.find("  tip: a similar subcommand exists: 'status'\n"), std::string::npos) << typo.text;
}

TEST(Parser, HelpPages) {
  const auto get = parse_exit({"help", "get"}).text;
  // Pieces are searched for instead of the full page, so other options can be reworded freely. The
  // runs of spaces matter: the descriptions of --connections and --help must start in the same
  // column.
  for (const char* piece : {
           "Usage: zarodownload-cli get [OPTIONS] <URL>\n",
           "\nArguments:\n  <URL>",
           "The address to download (http or https)\n",
           "  -c, --connections <CONNECTIONS>  Maximum connections (1 to 128) [default: 8]\n",
           "      --dns <DNS>",
           "[default: system]\n",
           "      --json",
           "  -h, --help                       Print help\n",
       }) {
    EXPECT_NE(get.find(piece), std::string::npos) << piece << "\n---\n" << get;
  }
  const auto root = parse_exit({"-h"}).text;
  EXPECT_NE(root.find("Usage: zarodownload-cli [OPTIONS] <COMMAND>\n"), std::string::npos) << root;
  // The short page points to the long one, and the long page, checked below, points back to -h.
  EXPECT_NE(root.find("Print help (see more with '--help')"), std::string::npos);
  EXPECT_NE(root.find("  -V, --version"), std::string::npos);
  // Compares positions in the command list. If get or resume were missing, find would return npos,
  // the largest value, and one of these two checks would fail.
  EXPECT_LT(root.find("  get "), root.find("  resume "));
  EXPECT_LT(root.find("  resume "), root.find("  help "));
  EXPECT_NE(parse_exit({"--help"}).text.find("Print help (see a summary with '-h')"), std::string::npos);
  // The allowed values are appended to the description of the argument itself.
  EXPECT_NE(parse_exit({"api", "-h"}).text.find("on or off [possible values: on, off]"), std::string::npos);
  // The brackets say that ids may be left out, the dots that there may be several, which matches
  // what the parser accepts.
  EXPECT_NE(parse_exit({"pause", "-h"}).text.find("Usage: zarodownload-cli pause [OPTIONS] [IDS]...\n"),
            std::string::npos);
  // An empty command line shows the short root help.
  EXPECT_EQ(parse_exit({}).text, root);
}

}  // namespace
}  // namespace cli
