/*
 * Turns the argument list into typed values by id, or into a ParseExit that carries the text to
 * show. Parser first reads the global options up to the command name, then parse_command reads the
 * rest against that command's specs, and add_value converts and stores each value. The steps
 * report a problem as a Failure, which run turns into the final error text with the usage of the
 * command reached so far. parse_command_line then hands the matches to read_command. A Parser
 * serves one run, since its matches are moved out at the end.
 */
#include "cli/parser.h"

#include "core/utf8.h"
#include "cli/value_parsers.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace cli {
namespace {

// Jaro similarity, for the "tip:" lines of near misses.
double jaro(std::string_view a, std::string_view b) {
  if (a.empty() && b.empty()) return 1.0;
  if (a.empty() || b.empty()) return 0.0;
  // How far apart two equal characters may stand and still match: half the longer length, less
  // one. The inner max keeps the unsigned subtraction from wrapping for one-letter words, where 1
  // / 2 is 0. For two six-letter words the range is 2.
  const std::size_t range = std::max<std::size_t>(std::max(a.size(), b.size()) / 2, 1) - 1;
  std::vector<bool> ma(a.size()), mb(b.size());
  std::size_t matches = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::size_t lo = i > range ? i - range : 0;
    const std::size_t hi = std::min(b.size(), i + range + 1);
    for (std::size_t j = lo; j < hi; ++j) {
      // Each character of b can be matched once, so a repeated letter in a needs its own partner.
      if (mb[j] || a[i] != b[j]) continue;
      ma[i] = mb[j] = true;
      ++matches;
      break;
    }
  }
  if (matches == 0) return 0.0;
  // Walks the matched characters of both words in order and counts the places where they differ.
  // Both sides have the same number of matches, so the search for the next one in b stops before
  // its end.
  std::size_t transpositions = 0, k = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!ma[i]) continue;
    while (!mb[k]) ++k;
    if (a[i] != b[k]) ++transpositions;
    ++k;
  }
  const double m = static_cast<double>(matches);
  // For "stauts" against "status" all 6 characters match and 2 places differ, which counts as one
  // transposition: (1 + 1 + 5/6) / 3, about 0.94.
  return (m / static_cast<double>(a.size()) + m / static_cast<double>(b.size()) +
          (m - static_cast<double>(transpositions) / 2.0) / m) /
         3.0;
}

std::optional<std::string> similar(std::string_view word, const std::vector<std::string>& candidates) {
  std::optional<std::string> best;
  // A candidate must score above 0.7, and then above the best so far, so on a tie the earlier one
  // stays. With none above, there is no tip.
  double best_score = 0.7;
  for (const auto& c : candidates) {
    const double score = jaro(word, c);
    if (score > best_score) {
      best_score = score;
      best = c;
    }
  }
  return best;
}

// A problem found while parsing, before it is worded as a full error. with_usage is false where
// the argument was right and its value wasn't, since the usage line wouldn't help there.
struct Failure {
  std::string message;
  bool with_usage = true;
};

class Parser {
 public:
  // Keeps a reference to the caller's list, which must outlive the Parser.
  explicit Parser(const std::vector<std::string>& args) : args_(args), root_(root_command()) {}

  std::variant<Matches, ParseExit> run() {
    // An empty command line gets the short help page, but with the 2 and false of an error, unlike
    // a requested help page.
    if (args_.empty()) return ParseExit{2, false, render_help(root_, nullptr, false)};
    auto outcome = parse();
    if (auto* f = std::get_if<Failure>(&outcome)) {
      return ParseExit{2, false, format_usage_error(f->message, command_, f->with_usage)};
    }
    if (auto* exit = std::get_if<ParseExit>(&outcome)) return std::move(*exit);
    return std::move(std::get<Matches>(outcome));
  }

 private:
  using Outcome = std::variant<Matches, ParseExit, Failure>;

  // Reads what stands before the command name. The loop stops at the first word that doesn't start
  // with a dash, or at a lone `-`, which is then looked up as a command name. A `--` is refused
  // here; it ends the options only after the command.
  Outcome parse() {
    std::size_t i = 0;
    for (; i < args_.size(); ++i) {
      const std::string& word = args_[i];
      if (word.starts_with("--") && word.size() > 2) {
        // Cuts the name out between the dashes and any `=`: in `--data=x` the `=` is at 6, so 4
        // characters are taken.
        const auto name = std::string_view(word).substr(2, word.find('=') == std::string::npos ? std::string::npos
                                                                                                   : word.find('=') - 2);
        if (name == "help") return ParseExit{0, true, render_help(root_, nullptr, true)};
        if (name == "version") return version();
        // `--json=x` skips this branch and ends as an unexpected argument, with `--json` as the
        // tip.
        if (name == "json" && word.find('=') == std::string::npos) {
          if (json_) return Failure{"the argument '--json' cannot be used multiple times"};
          json_ = true;
          continue;
        }
        if (name == "data") {
          const ArgSpec& arg = root_.args.at(1);
          // The count is kept across both stages, so `--data a get --data b` is refused.
          if (auto f = count_use(arg)) return *f;
          std::optional<std::string> value;
          if (const auto eq = word.find('='); eq != std::string::npos) {
            value = word.substr(eq + 1);
          } else if (i + 1 < args_.size() && !(args_[i + 1].starts_with('-') && args_[i + 1].size() > 1)) {
            value = args_[++i];
          }
          if (!value) return missing_value(arg);
          if (auto f = add_value(arg, *value)) return *f;
          continue;
        }
        return unexpected(word, {"json", "data", "help", "version"});
      }
      if (word.starts_with('-') && word.size() > 1) {
        if (word == "-h") return ParseExit{0, true, render_help(root_, nullptr, false)};
        if (word == "-V") return version();
        return unexpected(word, {});
      }
      break;
    }
    if (i == args_.size()) {
      std::string names;
      for (const auto& c : root_.commands) names += (names.empty() ? "" : ", ") + c.name;
      return Failure{fmt::format("'{}' requires a subcommand but one was not provided\n  [subcommands: {}]",
                                 kProgramName, names)};
    }
    const std::string& name = args_[i];
    const auto it = std::ranges::find(root_.commands, name, &CommandSpec::name);
    if (it == root_.commands.end()) {
      std::vector<std::string> names;
      for (const auto& c : root_.commands) names.push_back(c.name);
      std::string message = fmt::format("unrecognized subcommand '{}'", name);
      if (auto tip = similar(name, names)) message += fmt::format("\n\n  tip: a similar subcommand exists: '{}'", *tip);
      return Failure{message};
    }
    // From here on errors show this command's usage. The pointer stays valid because the tree is a
    // const static.
    command_ = &*it;
    return parse_command(i + 1);
  }

  Outcome version() const { return ParseExit{0, true, fmt::format("{} {}\n", kProgramName, kVersion)}; }

  Outcome unexpected(const std::string& word, const std::vector<std::string>& longs) const {
    std::string message = fmt::format("unexpected argument '{}' found", word);
    if (word.starts_with("--")) {
      const auto bare = std::string_view(word).substr(2, word.find('=') == std::string::npos ? std::string::npos
                                                                                               : word.find('=') - 2);
      // Compares the name without its dashes and value, so `--outptu=x` can still lead to
      // `--output`. Callers with a short option pass no candidates and get no tip.
      if (auto tip = similar(bare, longs)) message += fmt::format("\n\n  tip: a similar argument exists: '--{}'", *tip);
    }
    return Failure{message};
  }

  std::vector<std::string> long_names() const {
    std::vector<std::string> out;
    for (const auto& a : command_->args) {
      if (!a.positional) out.push_back(a.long_name);
    }
    out.push_back("json");
    out.push_back("data");
    out.push_back("help");
    return out;
  }

  // The command's own options come first, so one with the same name as a global option would hide
  // it. The `help` command gets no global options.
  const ArgSpec* find_long(std::string_view name) const {
    for (const auto& a : command_->args) {
      if (!a.positional && a.long_name == name) return &a;
    }
    if (command_->name == "help") return nullptr;
    for (const auto& a : root_.args) {
      if (a.global && a.long_name == name) return &a;
    }
    return nullptr;
  }

  const ArgSpec* find_short(char c) const {
    for (const auto& a : command_->args) {
      if (!a.positional && a.short_name == c) return &a;
    }
    return nullptr;
  }

  // Converts one value of `arg` and records it; a Failure on a rejected value.
  std::optional<Failure> add_value(const ArgSpec& arg, const std::string& text) {
    // Creates the list for this id at its first value. If the conversion then fails, the Failure
    // ends the parse and the matches are dropped with it.
    auto& slot = matches_.values[arg.id];
    const auto form = arg_form(arg);
    auto invalid = [&](const std::string& reason) {
      return Failure{fmt::format("invalid value '{}' for '{}': {}", text, form, reason), false};
    };
    // File names need not be valid UTF-8 on every platform, so a Path is let through as it is.
    const bool needs_utf8 = arg.kind != ValueKind::Path;
    if (needs_utf8 && !utf8::valid(text)) return Failure{"invalid UTF-8 was detected"};
    switch (arg.kind) {
      case ValueKind::Text:
      case ValueKind::Commands:
        slot.emplace_back(text);
        break;
      case ValueKind::Path:
        // Worded as in missing_value, so `--output=` and a bare `--output` get the same answer.
        if (text.empty()) return Failure{fmt::format("a value is required for '{}' but none was supplied", form)};
        slot.emplace_back(std::filesystem::path(text));
        break;
      case ValueKind::Url: {
        auto u = parse_url_option(text);
        if (!u) return invalid(u.error());
        slot.emplace_back(std::move(*u));
        break;
      }
      case ValueKind::Connections: {
        auto n = parse_connections(text);
        if (!n) return invalid(n.error());
        slot.emplace_back(static_cast<std::uint64_t>(*n));
        break;
      }
      case ValueKind::U64: {
        auto n = parse_u64(text);
        if (!n) return invalid(n.error());
        slot.emplace_back(*n);
        break;
      }
      case ValueKind::FileNumbers: {
        auto list = parse_file_numbers(text);
        if (!list) return invalid(list.error());
        // Each number becomes its own entry, so the reader sees one flat list however the numbers
        // were split over uses.
        for (auto n : *list) slot.emplace_back(n);
        break;
      }
      case ValueKind::OnOff:
        if (text != "on" && text != "off") {
          return Failure{fmt::format("invalid value '{}' for '{}'\n  [possible values: on, off]", text, form), false};
        }
        slot.emplace_back(text);
        break;
      case ValueKind::Checksum: {
        auto h = parse_checksum_option(text);
        if (!h) return invalid(h.error());
        slot.emplace_back(std::move(*h));
        break;
      }
      case ValueKind::Dns: {
        auto d = parse_dns_option(text);
        if (!d) return invalid(d.error());
        slot.emplace_back(std::move(*d));
        break;
      }
      case ValueKind::Flag:
        slot.emplace_back(true);
        break;
    }
    return std::nullopt;
  }

  std::optional<Failure> count_use(const ArgSpec& arg) {
    // Counts by id, not by spelling: `-c 4 --connections 8` is two uses of one option and is
    // refused. Positionals don't come through here.
    if (++uses_[arg.id] > 1 && !arg.repeatable) {
      return Failure{fmt::format("the argument '{}' cannot be used multiple times", arg_form(arg))};
    }
    return std::nullopt;
  }

  Outcome parse_command(std::size_t i) {
    std::vector<const ArgSpec*> positionals;
    for (const auto& a : command_->args) {
      if (a.positional) positionals.push_back(&a);
    }
    std::size_t next_positional = 0;
    bool options_ended = false;
    const bool is_help = command_->name == "help";
    // A `--json` from before the command name was noted without count_use, so its use is entered
    // here; otherwise a second one after the command would pass.
    if (json_) uses_["json"] = 1;
    for (; i < args_.size(); ++i) {
      const std::string& word = args_[i];
      // A lone `-` counts as a positional, and after `--` so does everything else.
      const bool dashed = !options_ended && word.starts_with('-') && word.size() > 1;
      if (!options_ended && word == "--") {
        options_ended = true;
        continue;
      }
      if (dashed && word.starts_with("--")) {
        const auto eq = word.find('=');
        const std::string name = word.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
        // Returns at once, so `get --help` works without the required URL. A wrong argument
        // further left has already failed by then.
        if (name == "help" && !is_help) return ParseExit{0, true, render_help(root_, command_, true)};
        const ArgSpec* arg = find_long(name);
        if (!arg) return unexpected(word, long_names());
        if (auto f = count_use(*arg)) return *f;
        if (arg->kind == ValueKind::Flag) {
          // A flag takes no value, so `--direct=yes` is refused as a whole.
          if (eq != std::string::npos) return unexpected(word, long_names());
          // `json` gets an entry in the values only when it follows the command; json_ covers both
          // places, so readers should use matches.json.
          if (arg->id == "json") json_ = true;
          if (auto f = add_value(*arg, "")) return *f;
          continue;
        }
        std::optional<std::string> value;
        if (eq != std::string::npos) {
          value = word.substr(eq + 1);
        } else if (i + 1 < args_.size() && !(args_[i + 1].starts_with('-') && args_[i + 1].size() > 1)) {
          value = args_[++i];
        }
        if (!value) return missing_value(*arg);
        if (auto f = add_value(*arg, *value)) return *f;
        continue;
      }
      if (dashed) {
        const char c = word[1];
        if (c == 'h' && word.size() == 2 && !is_help) return ParseExit{0, true, render_help(root_, command_, false)};
        const ArgSpec* arg = find_short(c);
        if (!arg) return unexpected(word, {});
        if (auto f = count_use(*arg)) return *f;
        std::optional<std::string> value;
        // `-c8`, `-c=8` and `-c 8` all give "8". Short flags can't be bundled: whatever follows
        // the letter is its value.
        if (word.size() > 2) {
          value = word.substr(word[2] == '=' ? 3 : 2);
        } else if (i + 1 < args_.size() && !(args_[i + 1].starts_with('-') && args_[i + 1].size() > 1)) {
          value = args_[++i];
        }
        if (!value) return missing_value(*arg);
        if (auto f = add_value(*arg, *value)) return *f;
        continue;
      }
      if (next_positional >= positionals.size()) return Failure{fmt::format("unexpected argument '{}' found", word)};
      const ArgSpec& arg = *positionals[next_positional];
      // A repeatable positional doesn't advance the index, so it takes the rest of the words.
      if (!arg.repeatable) ++next_positional;
      if (auto f = add_value(arg, word)) return *f;
    }
    // Comes before the required and default checks, since `help` ends in a page or an error and
    // not in matches.
    if (is_help) return help_topic();
    // Options are listed before positionals, in the same order as the usage line printed below the
    // message.
    std::vector<std::string> missing;
    for (const auto& a : command_->args) {
      if (!a.positional && a.required && !matches_.values.contains(a.id)) missing.push_back(arg_form(a));
    }
    for (const auto& a : command_->args) {
      if (a.positional && a.required && !matches_.values.contains(a.id)) missing.push_back(arg_form(a));
    }
    if (!missing.empty()) {
      std::string message = "the following required arguments were not provided:";
      for (const auto& m : missing) message += "\n  " + m;
      return Failure{message};
    }
    // Defaults come last so that they fill in only ids the user left out, and they go through
    // add_value to get the same stored type as typed values.
    for (const auto& a : command_->args) {
      if (a.default_text && !matches_.values.contains(a.id)) {
        if (auto f = add_value(a, *a.default_text)) return *f;
      }
    }
    matches_.json = json_;
    matches_.command = command_->name;
    // A member isn't moved implicitly on return, so without std::move the whole map would be
    // copied.
    return std::move(matches_);
  }

  Outcome missing_value(const ArgSpec& arg) const {
    return Failure{fmt::format("a value is required for '{}' but none was supplied", arg_form(arg))};
  }

  Outcome help_topic() {
    const auto it = matches_.values.find("command");
    if (it == matches_.values.end() || it->second.empty()) return ParseExit{0, true, render_help(root_, nullptr, false)};
    const auto& words = it->second;
    const auto& first = std::get<std::string>(words.front());
    const auto sub = std::ranges::find(root_.commands, first, &CommandSpec::name);
    // `help help` is answered like an unknown name. command_ still points at `help` here, and
    // clearing it makes the error show the root's usage.
    if (sub == root_.commands.end() || sub->name == "help") {
      command_ = nullptr;
      return Failure{fmt::format("unrecognized subcommand '{}'", first)};
    }
    if (words.size() > 1) {
      // Takes one topic: `help get extra` names `extra` as the problem and shows the usage of
      // `get`.
      command_ = &*sub;
      return Failure{fmt::format("unrecognized subcommand '{}'", std::get<std::string>(words[1]))};
    }
    return ParseExit{0, true, render_help(root_, &*sub, false)};
  }

  const std::vector<std::string>& args_;
  const CommandSpec& root_;
  const CommandSpec* command_ = nullptr;
  bool json_ = false;
  Matches matches_{};
  std::map<std::string, int, std::less<>> uses_{};
};

}  // namespace

std::variant<Matches, ParseExit> parse_arguments(const std::vector<std::string>& args) { return Parser(args).run(); }

std::variant<Cli, ParseExit> parse_command_line(const std::vector<std::string>& args) {
  auto parsed = parse_arguments(args);
  if (auto* exit = std::get_if<ParseExit>(&parsed)) return std::move(*exit);
  const auto& matches = std::get<Matches>(parsed);
  auto command = read_command(matches);
  // No command is passed, so an error from read_command shows the root's usage line.
  if (!command) return ParseExit{2, false, format_usage_error(command.error(), nullptr)};
  Cli cli{matches.json, std::move(*command)};
  // Both places where `--data` may stand store under this id as a Path, so the std::get matches
  // the stored type.
  if (const auto data = matches.values.find("data"); data != matches.values.end() && !data->second.empty()) {
    cli.data = std::get<std::filesystem::path>(data->second.front());
  }
  return cli;
}

}  // namespace cli
