// Reading a state file: each record in object form (unknown keys skipped, known keys required or
// defaulted) or in array form (values in field order), with the shared JSON reader's messages.

#include "engine/files/state_load.h"

#include "engine/http/http_date.h"
#include "engine/files/internal/unicode.h"
#include "engine/files/state.h"

#include "core/json_read.h"
#include "core/json_value.h"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace state {
namespace {

namespace fs = std::filesystem;
using json::Value;

using Failure = std::optional<json::Error>;

// Ties a message to the place of the value in the text, so the user can find the faulty spot.
json::Error at(const Value& v, std::string message) { return json::Error{std::move(message), v.position()}; }

// A field's place in its table is both the index passed to the reader's switch and its position in
// the array form, so moving an entry changes both.
struct Field {
  std::string_view key;
  bool required;
};

// Walks a record's fields in document order: `read(index, value)` for each given field; then
// reports the first required field that is missing. `what` is "struct Name".
template <std::size_t N, class Read>
Failure read_record(const Value& v, std::string_view what, const std::array<Field, N>& fields, Read read) {
  if (v.kind() == Value::Kind::Object) {
    // Remembers which fields were met, so that missing ones can be reported after the walk. A bad
    // value is therefore reported before a missing field.
    std::array<bool, N> seen{};
    for (const auto& m : v.members()) {
      for (std::size_t i = 0; i < N; ++i) {
        if (m.key != fields[i].key) continue;
        seen[i] = true;
        // A key that occurs twice is read twice into the same place, so a plain value ends up as
        // the later one.
        if (Failure f = read(i, m.value)) return f;
      }
    }
    for (std::size_t i = 0; i < N; ++i) {
      // Missing fields are looked for in table order, so the one named does not depend on how the
      // file orders its keys.
      if (fields[i].required && !seen[i]) return at(v, json::missing_field(fields[i].key));
    }
    return std::nullopt;
  }
  if (v.kind() == Value::Kind::Array) {
    const auto& items = v.items();
    auto length_error = [&] {
      return at(v, fmt::format("invalid length {}, expected {} with {} elements", items.size(), what, N));
    };
    // Too many values are refused before any is read, while too few are refused only once a
    // required field is reached. For ResumeState, whose last required field is the eighth, arrays
    // of 8 to 12 values fit and one of 7 does not.
    if (items.size() > N) return length_error();
    for (std::size_t i = 0; i < N; ++i) {
      if (i >= items.size()) {
        if (fields[i].required) return length_error();
        continue;
      }
      if (Failure f = read(i, items[i])) return f;
    }
    return std::nullopt;
  }
  return at(v, json::invalid_type(v, what));
}

// The shared typed readers, into the record's fields.
template <class T>
Failure take(json::read::Read<T> read, T& out) {
  // On failure `out` keeps what it held, so defaults set by the record's type survive until a
  // value was read well.
  if (!read) return std::move(read.error());
  out = std::move(*read);
  return std::nullopt;
}

Failure read_u64(const Value& v, std::uint64_t& out) { return take(json::read::integer<std::uint64_t>(v), out); }
Failure read_u32(const Value& v, std::uint32_t& out) { return take(json::read::integer<std::uint32_t>(v), out); }
Failure read_string(const Value& v, std::string& out) { return take(json::read::text(v), out); }
Failure read_opt_string(const Value& v, std::optional<std::string>& out) {
  return take(json::read::optional(v, json::read::text), out);
}
Failure read_bool(const Value& v, bool& out) { return take(json::read::boolean(v), out); }

Failure read_url(const Value& v, url::Url& out) {
  const std::string* s = v.as_string();
  // A value that is no string gives a type error; a string that does not parse as an address gives
  // a value error below.
  if (!s) return at(v, json::invalid_type(v, "an absolute URL"));
  auto parsed = url::Url::parse(*s);
  if (!parsed) return at(v, json::invalid_value(v, "an absolute URL"));
  out = std::move(*parsed);
  return std::nullopt;
}

// Digits of either case, two a byte.
Failure read_hex(const Value& v, std::vector<std::uint8_t>& out) {
  const std::string* s = v.as_string();
  if (!s) return at(v, json::invalid_type(v, "a string"));
  // Gives 0 to 15, or -1 for a character that is no hex digit; the check loop relies on that sign.
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // An even length is settled first, so the decoding loop can take the character at i + 1 without
  // passing the end.
  if (s->size() % 2 != 0) return at(v, "odd number of digits");
  // The whole string is checked before `out` is cleared, so a bad digit leaves the earlier bytes
  // alone. The position in the message counts from 0.
  for (std::size_t i = 0; i < s->size(); ++i) {
    if (digit((*s)[i]) < 0) {
      const auto c = static_cast<unsigned char>((*s)[i]);
      // Bytes outside printable ASCII are shown as an escape, such as \x0a for a line feed, which
      // keeps control characters and broken UTF-8 out of the message.
      const std::string shown = c >= 0x20 && c < 0x7F ? std::string(1, static_cast<char>(c)) : fmt::format("\\x{:02x}", c);
      return at(v, fmt::format("invalid character '{}' at position {}", shown, i));
    }
  }
  out.clear();
  for (std::size_t i = 0; i < s->size(); i += 2) {
    // For "aF" this is 10 * 16 + 15 = 175. An empty string runs no round and gives no bytes.
    out.push_back(static_cast<std::uint8_t>(digit((*s)[i]) * 16 + digit((*s)[i + 1])));
  }
  return std::nullopt;
}

Failure read_algo(const Value& v, verify::HashAlgo& out) {
  const std::string* s = v.as_string();
  if (!s) return at(v, json::invalid_type(v, "variant identifier"));
  for (verify::HashAlgo a : verify::kHashAlgos) {
    // The name must match exactly, case included; serialize writes it through the same function,
    // so both sides stay in step.
    if (*s == verify::record_name(a)) {
      out = a;
      return std::nullopt;
    }
  }
  // Used only for the error text: an algorithm added to kHashAlgos is accepted without being
  // listed here, but the message would not name it.
  static constexpr std::array<std::string_view, 5> kNames = {"Crc32", "Md5", "Sha1", "Sha256", "Sha512"};
  return at(v, json::unknown_variant(*s, kNames));
}

Failure read_validators(const Value& v, Validators& out) {
  // All three are optional, so an empty object or an empty array is a valid record that leaves the
  // validators absent.
  static constexpr std::array<Field, 3> kFields = {{{"etag", false}, {"etag_host", false}, {"last_modified", false}}};
  return read_record(v, "struct Validators", kFields, [&](std::size_t i, const Value& x) -> Failure {
    switch (i) {
      case 0: return read_opt_string(x, out.etag);
      case 1: return read_opt_string(x, out.etag_host);
      default: return read_opt_string(x, out.last_modified);
    }
  });
}

Failure read_segment(const Value& v, SavedSegment& out) {
  // The case numbers below follow this order, so the array form [0, 100, 500] means start 0,
  // cursor 100 and end 500. The numbers are not compared here; downloaded_bytes is what counts a
  // cursor before its start as 0.
  static constexpr std::array<Field, 3> kFields = {{{"start", true}, {"cursor", true}, {"end", true}}};
  return read_record(v, "struct SavedSegment", kFields, [&](std::size_t i, const Value& x) -> Failure {
    switch (i) {
      case 0: return read_u64(x, out.start);
      case 1: return read_u64(x, out.cursor);
      default: return read_u64(x, out.end);
    }
  });
}

Failure read_segments(const Value& v, std::vector<SavedSegment>& out) {
  // The list itself has only an array form, unlike the records in it, each of which may be an
  // object or an array.
  if (v.kind() != Value::Kind::Array) return at(v, json::invalid_type(v, "a sequence"));
  out.clear();
  for (const Value& item : v.items()) {
    SavedSegment s;
    if (Failure f = read_segment(item, s)) return f;
    out.push_back(s);
  }
  return std::nullopt;
}

Failure read_checksum(const Value& v, std::optional<verify::Hash>& out) {
  if (v.is_null()) {
    out.reset();
    return std::nullopt;
  }
  static constexpr std::array<Field, 2> kFields = {{{"algo", true}, {"value", true}}};
  // Filled on the side and moved out only when both fields were read, so a failure never leaves
  // half a checksum in the record.
  verify::Hash hash;
  Failure f = read_record(v, "struct Hash", kFields, [&](std::size_t i, const Value& x) -> Failure {
    return i == 0 ? read_algo(x, hash.algo) : read_hex(x, hash.value);
  });
  if (f) return f;
  out = std::move(hash);
  return std::nullopt;
}

Failure read_state(const Value& v, ResumeState& out) {
  // The order is part of the file format because of the array form. A new field belongs at the end
  // and must be optional, or existing files would be read into the wrong fields or refused; the
  // switch below needs a matching case, since its default takes the last index.
  static constexpr std::array<Field, 12> kFields = {{
      {"version", true},
      {"url", true},
      {"final_url", true},
      {"dest", true},
      {"size", true},
      {"validators", false},
      {"validator", false},
      {"segments", true},
      {"content_type", false},
      {"checksum", false},
      {"asked_as_vorq", false},
      {"final_get", false},
  }};
  return read_record(v, "struct ResumeState", kFields, [&](std::size_t i, const Value& x) -> Failure {
    switch (i) {
      case 0: return read_u32(x, out.version);
      case 1: return read_url(x, out.url);
      case 2: return read_url(x, out.final_url);
      case 3: {
        // Read as text first, then made into a path, so a value of the wrong type is reported
        // before the record's path is touched.
        std::string dest;
        if (Failure f = read_string(x, dest)) return f;
        out.dest = fs::path(dest);
        return std::nullopt;
      }
      case 4: return read_u64(x, out.size);
      case 5: return read_validators(x, out.validators);
      case 6: return read_opt_string(x, out.validator);
      case 7: return read_segments(x, out.segments);
      case 8: return read_opt_string(x, out.content_type);
      case 9: return read_checksum(x, out.checksum);
      case 10: return read_bool(x, out.asked_as_vorq);
      default: return read_bool(x, out.final_get);
    }
  });
}

// A state file written before the three validators were kept apart.
void apply_legacy_validator(ResumeState& record) {
  // Any one of the separate validators outweighs the old single one, which then stays in the
  // record without being used here.
  if (!record.validator || !record.validators.empty()) return;
  const std::string& text = *record.validator;
  // The old field did not say which kind it held, so its form decides: a quoted text becomes the
  // ETag, a text that parses as an HTTP date becomes Last-Modified, and anything else adds no
  // validator.
  if (is_strong_etag(text)) {
    record.validators.etag = text;
    // The old form stored no host, so that of the final address stands in for it; an address
    // without one leaves the field absent.
    if (!record.final_url.host().empty()) record.validators.etag_host = std::string(record.final_url.host());
  } else if (http_date::parse(text)) {
    record.validators.last_modified = text;
  }
}

// The file's bytes, or errno.
// The file's bytes, or why not: only a regular file is read (a pipe or a device given by mistake
// would never end), and only up to the largest size a state file can have.
std::expected<std::string, LoadError> read_state_text(const fs::path& path) {
  // Takes errno as an argument, so its value is fixed before the descriptor is closed on the way
  // out and close could change it.
  const auto failure = [&path](int error) {
    return std::unexpected(LoadError{.kind = LoadError::Kind::Unreadable, .path = path, .system_error = error});
  };
  const auto not_state_file = [&path](std::string why) {
    return std::unexpected(LoadError{.kind = LoadError::Kind::NotStateFile, .path = path, .detail = std::move(why)});
  };
  // Not blocking: opening a pipe would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failure(errno);
  // Closes the descriptor on each return below, the early refusals included.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct ::stat st {};
  // Asks about the open descriptor, not the path, so the answer holds for the very file that is
  // read even if the name is replaced meanwhile.
  if (::fstat(fd, &st) != 0) return failure(errno);
  // Opening a folder for reading succeeds, so the system's usual error for it is given here by
  // hand.
  if (S_ISDIR(st.st_mode)) return failure(EISDIR);
  if (!S_ISREG(st.st_mode)) return not_state_file("not a state file: it is no regular file");
  const auto too_large = [&] {
    return not_state_file(fmt::format("not a state file: it is larger than {} MB", kMaxStateFileBytes >> 20));
  };
  // Refuses a large file before reading any of it.
  if (static_cast<std::uint64_t>(st.st_size) > kMaxStateFileBytes) return too_large();
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal may interrupt the read before any byte came; that is no failure, so it is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return failure(errno);
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
    // Checked again because the file may grow after its size was taken. The text in memory thus
    // exceeds the limit by at most one buffer of 65,536 bytes.
    if (out.size() > kMaxStateFileBytes) return too_large();
  }
  return out;
}

}  // namespace

std::string load_error_text(const LoadError& error) {
  // A path on Linux may hold bytes that are not UTF-8, so it is made showable before it goes into
  // the message.
  const std::string shown = unicode::lossy(error.path.native());
  switch (error.kind) {
    case LoadError::Kind::Unreadable:
      return fmt::format("{}: {} (os error {})", shown, std::strerror(error.system_error), error.system_error);
    case LoadError::Kind::UnsupportedVersion:
      return fmt::format("{}: unsupported version {}", shown, error.version);
    case LoadError::Kind::NotJson:
    // These three kinds already carry a finished explanation in `detail`, which is added after the
    // path below the switch.
    case LoadError::Kind::BadRecord:
    case LoadError::Kind::NotStateFile:
      break;
  }
  return shown + ": " + error.detail;
}

// Runs in stages, each with its own kind of error: reading the bytes, parsing the JSON, filling
// the record, then the version check. The record is handed out only when all of them passed.
std::expected<ResumeState, LoadError> load(const fs::path& state_path) {
  auto text = read_state_text(state_path);
  if (!text) return std::unexpected(std::move(text.error()));
  auto root = json::parse(*text);
  if (!root) {
    return std::unexpected(LoadError{.kind = LoadError::Kind::NotJson, .path = state_path,
                                     .detail = root.error().text()});
  }
  ResumeState record;
  if (Failure f = read_state(*root, record)) {
    return std::unexpected(LoadError{.kind = LoadError::Kind::BadRecord, .path = state_path, .detail = f->text()});
  }
  // Comes after the whole record is read, because it needs the final address and the separate
  // validators, which may stand after the old field in the file.
  apply_legacy_validator(record);
  // The version is judged last, so a file of another version is reported as unsupported only if
  // its fields can be read as this version's; otherwise the error is BadRecord.
  if (record.version != kVersion) {
    return std::unexpected(LoadError{.kind = LoadError::Kind::UnsupportedVersion, .path = state_path,
                                     .version = record.version});
  }
  return record;
}

}  // namespace state
