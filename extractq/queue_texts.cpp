/*
 * Turns the outcome of an extraction into the lines shown to the user. The wording passes through
 * a Texts value, a set of four callbacks, so failure_text and summary_lines work the same for the
 * plain English set and for the one tied to the UI language. Sentences are looked up while their
 * placeholders still stand in them, and names, sizes and counts go in afterwards, because a
 * filled-in sentence would no longer match its catalogue key. Nothing here keeps state between
 * calls.
 */
#include "extractq/queue_texts.h"

#include <fmt/format.h>

#include "texts/number_texts.h"
#include "texts/ui_language.h"
#include "i18n/placeholders.h"

namespace extractq {
namespace {

using extract::ErrorKind;

std::string fill(std::string_view text, const intl::PlaceholderValues& values) {
  return intl::fill_placeholders(text, values);
}

}  // namespace

// The sources pass through unchanged, so these texts need no catalogue. Only 1 takes the singular
// form; 0 reads as "0 files". System errors keep their number here, which app_texts leaves out.
Texts english_texts() {
  return Texts{
      .translate = [](std::string_view source) { return std::string(source); },
      .plural = [](std::uint64_t n, std::string_view one, std::string_view other) {
        const std::string count = std::to_string(n);
        return intl::fill_placeholders(n == 1 ? one : other, {{"n", count}});
      },
      .format_size = [](std::uint64_t bytes) { return i18n::format_size(bytes); },
      .system_error = [](const std::error_code& error) {
        return fmt::format("{} (os error {})", error.message(), error.value());
      },
  };
}

// The language is read inside the callback at the time of the call, so a Texts value built once
// follows a later change of the UI language in its plurals.
Texts app_texts() {
  return Texts{
      .translate = [](std::string_view source) { return std::string(i18n::tr(source)); },
      .plural = [](std::uint64_t n, std::string_view one, std::string_view other) {
        return i18n::catalogue().translate_plural(i18n::current_language(), n, one, other);
      },
      .format_size = [](std::uint64_t bytes) { return i18n::format_size(bytes); },
      .system_error = [](const std::error_code& error) { return std::string(i18n::tr(error.message())); },
  };
}

// The reason is built first and then set into the outer sentence as {why}. The switch has no
// default: a kind without a case would leave the reason empty.
std::string failure_text(std::string_view archive_name, const extract::ExtractError& error, const Texts& texts) {
  std::string why;
  switch (error.kind) {
    case ErrorKind::needs_password: why = texts.translate("it needs a password"); break;
    case ErrorKind::wrong_password: why = texts.translate("the password is wrong"); break;
    case ErrorKind::missing_volume: {
      // Volume 0 stands for a volume whose number isn't known, so the sentence names none.
      if (error.volume == 0) {
        why = texts.translate("a volume of it is missing");
      } else {
        const std::string n = std::to_string(error.volume);
        why = fill(texts.translate("volume {n} of it is missing"), {{"n", n}});
      }
      break;
    }
    case ErrorKind::damaged: why = texts.translate("it is damaged, or not the archive its name says"); break;
    case ErrorKind::too_large: {
      const std::string size = texts.format_size(error.written), limit = texts.format_size(error.limit);
      why = fill(texts.translate("it would write {size}, more than the {limit} there is room or reason for"),
                 {{"size", size}, {"limit", limit}});
      break;
    }
    case ErrorKind::too_many_entries: why = texts.translate("it holds too many files or folders"); break;
    case ErrorKind::seven_zip_missing:
      why = texts.translate("7z and RAR archives need 7-Zip, which isn't installed");
      break;
    case ErrorKind::no_sandbox:
      why = texts.translate(
          "7-Zip may only run in a sandbox, which this system doesn't allow (bubblewrap is missing or user "
          "namespaces are turned off), and the built-in reader can't read this archive");
      break;
    case ErrorKind::not_archive: why = texts.translate("it is not an archive Zaro extracts"); break;
    case ErrorKind::cancelled: why = texts.translate("it was stopped"); break;
    // The system's wording depends on the error code, so it comes from its own callback and not
    // from a fixed source sentence.
    case ErrorKind::io: why = texts.system_error(error.code); break;
  }
  const std::string name = intl::isolate_first_strong(archive_name);
  return fill(texts.translate("Couldn't extract {name}: {why}"), {{"name", name}, {"why", why}});
}

std::vector<std::string> summary_lines(const extract::ExtractOutcome& outcome, TrashResult trash, const Texts& texts) {
  std::vector<std::string> lines;
  const std::string folder = intl::isolate_ltr(outcome.folder.string());
  // Two passes: plural fills {n} and leaves {folder} standing, then fill puts the folder in. With
  // the folder last, a path that happens to contain "{n}" isn't altered by the count.
  lines.push_back(fill(texts.plural(outcome.files, "Extracted {n} file to {folder}", "Extracted {n} files to {folder}"),
                       {{"folder", folder}}));
  if (!outcome.skipped.empty()) {
    lines.push_back(texts.plural(outcome.skipped.size(),
                                 "{n} entry was left out (a link, or a name leading outside the folder)",
                                 "{n} entries were left out (links, or names leading outside the folder)"));
  }
  if (outcome.numbered > 0) {
    lines.push_back(texts.plural(outcome.numbered, "{n} file had the name of a file there already and was numbered",
                                 "{n} files had the name of a file there already and were numbered"));
  }
  // A result that is neither moved nor kept adds no line about the archive.
  if (trash == TrashResult::moved) lines.push_back(texts.translate("The archive was moved to the Trash"));
  if (trash == TrashResult::kept) {
    lines.push_back(texts.translate("The archive could not be moved to the Trash: it was kept"));
  }
  return lines;
}

}  // namespace extractq
