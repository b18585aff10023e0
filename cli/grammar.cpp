/*
 * Builds the tree of command and argument specs that the parser walks and the help pages are
 * rendered from. Small builder functions fill one spec each, add_subcommands appends the commands
 * in the order help lists them, and make_root_command puts the global options in front and `help`
 * at the end. root_command keeps the result in a function static, and the parser holds references
 * and pointers into it, so the tree must stay unchanged once built. An argument's id is the key
 * its parsed values are stored under, while its long name is what the user types, and the two may
 * differ.
 */
#include "cli/grammar.h"

#include "engine/download.h"

#include <fmt/format.h>

#include <utility>

namespace cli {
namespace {

// The braces stay single because this text reaches fmt as an argument, not as a format string.
constexpr const char* kJsonHelp =
    "Print JSON for programs: one object per line (`progress` events, then `done`, `paused` or `stopped`, for a "
    "download; one object for a question), `{\"error\": …}` on failure";

// Makes a positional that must be given. The parser fills positionals in the order they stand in
// the command's list, so that order is part of the command line's syntax. Optional lists are built
// by hand instead, since this sets `required`.
ArgSpec positional(std::string id, std::string value_name, ValueKind kind, std::string help) {
  ArgSpec a;
  a.id = std::move(id);
  a.positional = true;
  a.value_name = std::move(value_name);
  a.kind = kind;
  a.required = true;
  a.help = std::move(help);
  return a;
}

// A short_name of 0 means there is no short form. The default is kept as text and goes through the
// same conversion as a typed value, so it must be valid for its kind: "1" for a U64 becomes the
// number 1. With std::nullopt, an option that isn't given has no entry in the matches at all.
// `required` stays false; a caller that needs it sets it afterwards.
ArgSpec option(std::string id, char short_name, std::string long_name, std::string value_name, ValueKind kind,
               std::optional<std::string> default_text, std::string help) {
  ArgSpec a;
  a.id = std::move(id);
  a.short_name = short_name;
  a.long_name = std::move(long_name);
  a.value_name = std::move(value_name);
  a.kind = kind;
  a.default_text = std::move(default_text);
  a.help = std::move(help);
  return a;
}

// The parser stores true when a flag is given and makes no entry when it isn't, so the presence of
// the key is the answer.
ArgSpec flag(std::string id, std::string long_name, std::string help) {
  ArgSpec a;
  a.id = std::move(id);
  a.long_name = std::move(long_name);
  a.kind = ValueKind::Flag;
  a.help = std::move(help);
  return a;
}

ArgSpec output(std::string help) { return option("output", 'o', "output", "OUTPUT", ValueKind::Path, ".", std::move(help)); }

ArgSpec connections() {
  return option("connections", 'c', "connections", "CONNECTIONS", ValueKind::Connections, default_connections_text(),
                "Maximum connections (1 to 128)");
}

// The id is `headers` but the option is typed `--header`, so look the values up by the id. Being
// repeatable, `-H a -H b` gives one list with both, in the order typed.
ArgSpec headers(std::string help) {
  auto a = option("headers", 'H', "header", "HEADERS", ValueKind::Text, std::nullopt, std::move(help));
  a.repeatable = true;
  return a;
}

// Repeatable but not required: the parser accepts a command with no ids and then leaves `ids` out
// of the matches. A repeatable positional also takes all positional words that follow, so it has
// to be the last one of its command.
ArgSpec ids() {
  ArgSpec a;
  a.id = "ids";
  a.positional = true;
  a.value_name = "IDS";
  a.kind = ValueKind::U64;
  a.repeatable = true;
  a.help = "Download ids";
  return a;
}

ArgSpec from() { return option("from", 0, "from", "FROM", ValueKind::U64, "1", "The first entry (from 1)"); }
// Without a default, a missing `count` stays distinct from any number, which is how "to the end of
// the list" is expressed.
ArgSpec count() {
  return option("count", 0, "count", "COUNT", ValueKind::U64, std::nullopt,
                "How many entries at most (none: to the end of the list)");
}

CommandSpec command(std::string name, std::string about, std::vector<ArgSpec> args = {}) {
  CommandSpec c;
  c.name = std::move(name);
  c.about = std::move(about);
  c.args = std::move(args);
  return c;
}

}  // namespace

// Formatted at the first call and kept, so the returned reference holds for the process. The
// number comes from the engine's defaults, so both the `[default: …]` in help and the value the
// parser fills in follow a change there.
const std::string& default_connections_text() {
  static const std::string text = fmt::format("{}", download::default_options().connections);
  return text;
}

// The brackets of a positional follow `repeatable`, not `required`. The short name is left out, so
// an error about `-c` names `--connections <CONNECTIONS>`.
std::string arg_form(const ArgSpec& arg) {
  if (arg.positional) {
    if (arg.repeatable) return fmt::format("[{}]...", arg.value_name);
    return fmt::format("<{}>", arg.value_name);
  }
  if (arg.kind == ValueKind::Flag) return "--" + arg.long_name;
  return fmt::format("--{} <{}>", arg.long_name, arg.value_name);
}

// The order here is also the order of the list in the missing-subcommand error. Names are matched
// exactly and the first match wins, so each must be unique. Appending can move the earlier
// elements of `commands`, so take no pointer to a command before the tree is complete.
void add_subcommands(CommandSpec& root) {
  auto& c = root.commands;
  // The Url kind has a bad address refused while parsing, ahead of read_command. The checksum and
  // DNS values are converted at the same point, and the "system" default passes through that
  // conversion too when `--dns` is absent.
  c.push_back(command(
      "get", "Download a URL. Ctrl+C pauses; continue later with `resume`",
      {positional("url", "URL", ValueKind::Url, "The address to download (http or https)"),
       output("Folder to save into (name from the server), or a file path ending in a name"), connections(),
       headers("Extra request header, e.g. \"Referer: https://example.com/page\" (repeatable)"),
       option("checksum", 0, "checksum", "CHECKSUM", ValueKind::Checksum, std::nullopt,
              "The finished file must have this hash: hex MD5 / SHA-1 / SHA-256 / SHA-512 / CRC32, optionally named "
              "(\"sha256:…\")"),
       option("dns", 0, "dns", "DNS", ValueKind::Dns, "system",
              "The DNS that looks the names up: \"system\" (the default); a service and how to ask it, "
              "\"cloudflare-https\", \"quad9-tls\", \"google-plain\", \"adguard-https\", \"nextdns-tls\"; DNS servers' "
              "addresses, \"9.9.9.9,149.112.112.112\"; or a DNS-over-HTTPS address, "
              "\"https://dns.example.com/dns-query\". No falling back to the system's DNS"),
       option("adapter", 0, "adapter", "ADAPTER", ValueKind::Text, std::nullopt,
              "The network adapter every connection goes through: its name (\"Ethernet\", \"wg0\") or one of its "
              "addresses. When it isn't there or has no address, nothing is sent and the download fails"),
       flag("direct", "direct",
            "Download the address itself, never through a debrid account. Without it, a link from a file host that "
            "an account in the app's Options → Accounts takes goes through that account, as in the app")}));
  c.push_back(command("status", "The running app's downloads, as JSON (automation API; turn it on with `api on`)"));
  c.push_back(command("install-ytdlp",
                      "Install (or update) yt-dlp for video downloads: its checksum list is verified against yt-dlp's "
                      "signing key, the program against that list"));
  c.push_back(command("install-ffmpeg",
                      "Install (or update) ffmpeg, for the video qualities that merge video and audio: Ostrel's LGPL "
                      "build, checked against its release's SHA-256 list (Windows; elsewhere the system's)"));
  c.push_back(command("install-gallery-dl",
                      "Install (or update) gallery-dl for image galleries: its checksum list is verified against its "
                      "author's signing key, the program against that list (Windows and Linux x86-64)"));
  // The address is Text here, as for the video and playlist commands: parsing checks that it is
  // valid UTF-8 and does not look at its form.
  c.push_back(command(
      "gallery-get", "Download an image gallery's files with gallery-dl (needs `install-gallery-dl`)",
      {positional("url", "URL", ValueKind::Text,
                  "The gallery's address (a Wikimedia Commons category, a Flickr album, ...)"),
       output("Folder to save into: a folder named after the gallery is made there"),
       option("limit", 0, "limit", "LIMIT", ValueKind::U64, std::nullopt,
              "At most this many files (the first the site lists)"),
       option("adapter", 0, "adapter", "ADAPTER", ValueKind::Text, std::nullopt,
              "The network adapter gallery-dl goes through, as `get --adapter`")}));
  c.push_back(command("video-info", "What video a page holds, and the choices to download (needs `install-ytdlp`)",
                      {positional("url", "URL", ValueKind::Text, "The page's address (YouTube, Vimeo, ...)")}));
  // With their defaults, `format`, `output` and `subs` have a value after every successful parse
  // of this command. The flags' ids use an underscore where the option has a hyphen: `--auto-subs`
  // is stored under `auto_subs`.
  c.push_back(command(
      "video-get", "Download a video with yt-dlp (needs `install-ytdlp`)",
      {positional("url", "URL", ValueKind::Text, "The page's address"),
       option("format", 'f', "format", "FORMAT", ValueKind::Text, "b",
              "Which quality: a choice's selector from `video-info` (e.g. \"b[height=360]\"); \"b\" is the best single "
              "file; \"ba\" the sound alone as the site has it (not converted); \"mp3:320\", \"mp3:256\", \"mp3:192\" "
              "or \"mp3:128\" the sound as an MP3 at that bitrate, \"mp3:0\" at its best variable one; \"opus:\" as "
              "Opus; \"flac:\" as FLAC (lossless, but it can't add quality a lossy source doesn't have). Conversions "
              "need ffmpeg"),
       output("Folder to save into"),
       option("subs", 0, "subs", "SUBS", ValueKind::Text, "none",
              "Subtitles to save beside the video: language codes from `video-info`, separated by commas (\"en,fr\"), "
              "\"all\" for every one the uploader gave, or \"none\""),
       flag("auto_subs", "auto-subs", "Take the subtitles from the site's automatic captions instead of the uploader's"),
       flag("embed_subs", "embed-subs",
            "Put the subtitles into the video file instead of beside it (needs ffmpeg; MP4/MKV)"),
       option("adapter", 0, "adapter", "ADAPTER", ValueKind::Text, std::nullopt,
              "The network adapter yt-dlp (and the ffmpeg it starts) goes through, as `get --adapter`")}));
  c.push_back(command("playlist-info",
                      "The videos of a playlist or a channel, listed as they come (needs `install-ytdlp`)",
                      {positional("url", "URL", ValueKind::Text, "The playlist's or channel's address"), from(), count()}));
  // The default differs from that of `video-get`: in yt-dlp's selector language `bv*+ba/b` asks
  // for the best video merged with the best audio and falls back to the best single file.
  c.push_back(command(
      "playlist-get", "Download a playlist's or channel's videos one after another (needs `install-ytdlp`)",
      {positional("url", "URL", ValueKind::Text, "The playlist's or channel's address"),
       option("format", 'f', "format", "FORMAT", ValueKind::Text, "bv*+ba/b",
              "One quality for all: a selector such as \"bv*[height<=720]+ba/b[height<=720]\", \"ba\", \"mp3:0\" (as "
              "for `video-get`); by default each video's best"),
       output("Folder to save into: a folder named after the list is made there"), from(), count()}));
  {
    // Not made with output(), which brings the default ".". The parser looks for missing required
    // options before it fills in defaults, so a default on a required option would show in help
    // but not be applied.
    auto out = option("output", 'o', "output", "OUTPUT", ValueKind::Path, std::nullopt, "The .torrent file to write");
    // Required options are written out in the usage line ahead of the positionals, here `[OPTIONS]
    // --output <OUTPUT> <PATH>`.
    out.required = true;
    c.push_back(command("torrent-create", "Make a .torrent of a file or folder (no trackers; peers find it through the DHT)",
                        {positional("path", "PATH", ValueKind::Path, "The file or folder to share"), out}));
  }
  c.push_back(command("torrent-info", "What a torrent holds: its name, files (numbered) and size",
                      {positional("source", "SOURCE", ValueKind::Text, "A magnet link or a .torrent file")}));
  {
    auto files = option("files", 0, "files", "FILES", ValueKind::FileNumbers, std::nullopt,
                        "Only these files, by their numbers in `torrent-info` (e.g. 0,2); all by default");
    // Lists from several uses are joined: `--files 0,2 --files 5` gives 0, 2, 5 under one id. The
    // parser's add_value neither sorts them nor drops duplicates.
    files.repeatable = true;
    c.push_back(command(
        "torrent-get", "Download a torrent",
        {positional("source", "SOURCE", ValueKind::Text, "A magnet link or a .torrent file"),
         output("Folder to save into"), files,
         option("seconds", 0, "seconds", "SECONDS", ValueKind::U64, std::nullopt,
                "Stop after this many seconds (a test run)"),
         flag("use_existing", "use-existing",
              "Use the torrent's files already in the folder: what matches the torrent is kept, the rest downloaded "
              "into them. Without it, such files stop the download")}));
  }
  c.push_back(command("pause", "Pause downloads in the running app, by their ids from `status` (automation API)", {ids()}));
  c.push_back(command("start", "Start (or resume) downloads in the running app, by id (automation API)", {ids()}));
  c.push_back(command("remove", "Take downloads off the running app's list, keeping their files (automation API)", {ids()}));
  c.push_back(command("delete", "Take downloads off the running app's list and delete their files (automation API)",
                      {ids()}));
  c.push_back(command("pair",
                      "Show a new code that pairs a phone or a browser with the running app's remote control: its "
                      "address, the code and a QR code to scan"));
  c.push_back(command("api", "Turn the running app's automation API on or off (off by default)",
                      {positional("state", "STATE", ValueKind::OnOff, "on or off")}));
  // When `-c` isn't given the default is stored just like a typed value, so code that reads the
  // matches can't tell a resume that asked for this number from one that didn't ask.
  c.push_back(command("resume", "Continue a paused or interrupted download from its `.vorq.json` state file",
                      {positional("state", "STATE", ValueKind::Path,
                                  "The `<file>.vorq.json` next to the unfinished download"),
                       connections(),
                       headers("Extra request header, e.g. \"Cookie: id=1\" (repeatable)"),
                       flag("direct", "direct", "Continue from the address itself, never through a debrid account (see `get`)")}));
}

namespace {

// The order of root.args matters: the parser fetches `data` with `root_.args.at(1)` when it comes
// before the command name, so `json` must stay first and `data` second.
CommandSpec make_root_command() {
  CommandSpec root;
  root.name = std::string(kProgramName);
  auto json = flag("json", "json", kJsonHelp);
  // Global options are accepted before and after the command name, and each command's help lists
  // them, except that of `help`.
  json.global = true;
  root.args.push_back(std::move(json));
  // The default is described in the help text but not set as default_text, so without `--data`
  // there is no entry and parse_command_line leaves its `data` field alone.
  auto data = option("data", 0, "data", "FOLDER", ValueKind::Path, std::nullopt,
                     "The data folder of the running app when it was started with `--data <FOLDER>` (default: "
                     "VORQ_DATA_DIR, else ~/.local/share/zarodownload)");
  data.global = true;
  root.args.push_back(std::move(data));
  add_subcommands(root);
  // The words are stored as plain text and compared with the command names later, in help_topic,
  // which finds them under the id `command`. They aren't required: a bare `help` shows the root's
  // page.
  ArgSpec topics;
  topics.id = "command";
  topics.positional = true;
  topics.value_name = "COMMAND";
  topics.kind = ValueKind::Commands;
  topics.repeatable = true;
  topics.help = "Print help for the subcommand(s)";
  root.commands.push_back(command("help", "Print this message or the help of the given subcommand(s)", {topics}));
  root.version = std::string(kVersion);
  root.about = "ZARO Download command line";
  // Shown for `--help`; `-h` and an empty command line show `about` instead.
  root.long_about =
      "ZARO Download command line: downloads, videos and torrents without the window, and the running app's "
      "automation API. Guide: https://zaro.example/help/command-line.html";
  return root;
}

}  // namespace

// Built once: some five hundred strings, most of a parse's work, which each parse built and took
// down again, and a usage error's wording a second time.
const CommandSpec& root_command() {
  // The language runs this initialisation once even when several threads call at the same time;
  // afterwards the tree is const and can be read without a lock.
  static const CommandSpec root = make_root_command();
  return root;
}

}  // namespace cli
