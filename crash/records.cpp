/*
 * Turns the records the windowed program sends its monitor into compact JSON text and back.
 * Encoding chains calls on ObjectWriter, so the order of the calls is the order of the keys.
 * Decoding parses the payload, wraps it in Fields, which finds a value by key in an object or by
 * position in an array, and lets the read helpers fill a default-built record. The helpers share
 * one error string that keeps the first problem, and finish() gives either the record or that
 * text. The encoders, the field tables and the declared order of the records have to change
 * together.
 */
#include "crash/records.h"

#include "core/json_text.h"
#include "core/json_value.h"

#include <fmt/format.h>

#include <cmath>
#include <span>

namespace crash {

namespace {

// Appends members in order: "{" on the first, "," between.
class ObjectWriter {
 public:
  ObjectWriter() { out_ += '{'; }
  ObjectWriter& text(std::string_view key, std::string_view value) {
    this->key(key);
    json::append_string(out_, value);
    return *this;
  }
  // The value goes in unescaped, so the caller must pass finished JSON. Numbers, booleans, the
  // nested busy record and the list of windows all come through here.
  ObjectWriter& raw(std::string_view key, std::string_view value) {
    this->key(key);
    out_ += value;
    return *this;
  }
  template <class N>
  ObjectWriter& number(std::string_view key, N value) {
    return raw(key, fmt::format("{}", value));
  }
  ObjectWriter& boolean(std::string_view key, bool value) {
    return raw(key, value ? "true" : "false");
  }
  // Moves the text out of the writer, so this must be the last call of a chain.
  std::string finish() { return std::move(out_) + '}'; }

 private:
  void key(std::string_view name) {
    // The constructor has already written the opening brace, so a size of 1 means no member yet
    // and no comma is due.
    if (out_.size() > 1) out_ += ',';
    json::append_string(out_, name);
    out_ += ':';
  }
  std::string out_;
};

// Absent faults are written as null rather than left out, and decode_freeze() reads that null back
// as no value.
std::string encode_busy(const Busy& busy) {
  return ObjectWriter()
      .number("wall_ms", busy.wall_ms)
      .number("cpu_ms", busy.cpu_ms)
      .raw("faults", busy.faults ? fmt::format("{}", *busy.faults) : "null")
      .finish();
}

// The members of an object or the items of an array, looked up by field name.
class Fields {
 public:
  // Keeps only references: the parsed value and the name table must both outlive this object. The
  // decoders hold the value in a local variable, and the tables are constants.
  Fields(const json::Value& value, std::span<const std::string_view> names)
      : value_(value), names_(names) {}

  // Null when the field is absent (or null in an array).
  [[nodiscard]] const json::Value* get(std::string_view name) const {
    if (value_.kind() == json::Value::Kind::Object) return value_.find(name);
    // In an array, the place of a name in the table is the place of its value: with kBusyFields,
    // "cpu_ms" is item 1. Names past the end of a short array give null, so required ones are
    // reported as missing.
    for (std::size_t i = 0; i < names_.size(); ++i)
      if (names_[i] == name && i < value_.items().size()) return &value_.items()[i];
    return nullptr;
  }

 private:
  const json::Value& value_;
  std::span<const std::string_view> names_;
};

using Read = std::expected<void, std::string>;

// Checks only the outer shape, so a bare number or string is refused before a field is looked up.
std::expected<json::Value, std::string> parse_record(std::string_view payload) {
  auto value = json::parse(payload);
  if (!value) return std::unexpected(value.error().text());
  if (value->kind() != json::Value::Kind::Object && value->kind() != json::Value::Kind::Array)
    return std::unexpected(json::invalid_type(*value, "a record"));
  return std::move(*value);
}

// Notes an absent field only while no earlier error is set, so the text names the first problem in
// reading order. The result can be null and has to be checked.
const json::Value* required(const Fields& fields, std::string_view name, std::string& error) {
  const json::Value* v = fields.get(name);
  if (!v && error.empty()) error = json::missing_field(name);
  return v;
}

// For an optional field, absent and null both leave `out` untouched without an error. For a
// required field, null goes on to the type check like any other value.
void read_text(const Fields& f, std::string_view name, std::string& out, std::string& error,
               bool optional = false) {
  const json::Value* v = optional ? f.get(name) : required(f, name, error);
  if (!v || (optional && v->is_null())) return;
  if (const std::string* s = v->as_string())
    out = *s;
  else if (error.empty())
    error = json::invalid_type(*v, "a string");
}

// Unsigned values are compared with the largest value of N before the cast: 4294967296 for the
// 32-bit pid is refused, where the cast alone would give 0.
template <class N>
void read_number(const Fields& f, std::string_view name, N& out, std::string& error) {
  const json::Value* v = required(f, name, error);
  if (!v) return;
  if constexpr (std::is_signed_v<N>) {
    if (auto n = v->as_i64()) {
      out = static_cast<N>(*n);
      return;
    }
  } else {
    if (auto n = v->as_u64(); n && *n <= std::numeric_limits<N>::max()) {
      out = static_cast<N>(*n);
      return;
    }
  }
  if (error.empty()) error = json::invalid_value(*v, "an integer");
}

void read_bool(const Fields& f, std::string_view name, bool& out, std::string& error) {
  const json::Value* v = required(f, name, error);
  if (!v) return;
  if (auto b = v->as_bool())
    out = *b;
  else if (error.empty())
    error = json::invalid_type(*v, "a boolean");
}

// Comes last in a decoder, so a record that was only partly filled is dropped in favour of the
// error.
template <class T>
std::expected<T, std::string> finish(T record, const std::string& error) {
  if (!error.empty()) return std::unexpected(error);
  return record;
}

// The order gives the positions of the array form, so moving or inserting a name changes how array
// payloads are read. Object payloads are looked up by key and don't depend on it.
constexpr std::string_view kSessionFields[] = {"version", "commit",  "install", "os",
                                               "os_version", "arch", "language", "dark",
                                               "pid",     "exe",     "started", "renderer"};
constexpr std::string_view kAppStateFields[] = {"downloads", "running", "queues", "windows",
                                                "scale"};
constexpr std::string_view kPanicFields[] = {"message", "location", "thread", "backtrace"};
constexpr std::string_view kFreezeFields[] = {"ui_thread", "main", "seconds", "busy"};
constexpr std::string_view kBusyFields[] = {"wall_ms", "cpu_ms", "faults"};

}  // namespace

std::string float_json(float value) {
  // JSON has no NaN or infinity, so both become null. A whole number gets a fraction, "2" becoming
  // "2.0", while a text with an exponent such as "1e+20" is left alone.
  if (!std::isfinite(value)) return "null";
  std::string text = fmt::format("{}", value);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

std::string encode(const Session& r) {
  return ObjectWriter()
      .text("version", r.version)
      .text("commit", r.commit)
      .text("install", r.install)
      .text("os", r.os)
      .text("os_version", r.os_version)
      .text("arch", r.arch)
      .text("language", r.language)
      .boolean("dark", r.dark)
      .number("pid", r.pid)
      .text("exe", r.exe)
      .number("started", r.started)
      .text("renderer", r.renderer)
      .finish();
}

std::string encode(const AppState& r) {
  std::string windows = "[";
  for (const auto& name : r.windows) {
    // The size counts the opening bracket, so an empty list stays "[]" and the first name gets no
    // comma.
    if (windows.size() > 1) windows += ',';
    json::append_string(windows, name);
  }
  windows += ']';
  return ObjectWriter()
      .number("downloads", r.downloads)
      .number("running", r.running)
      .number("queues", r.queues)
      .raw("windows", windows)
      .raw("scale", float_json(r.scale))
      .finish();
}

std::string encode(const Panic& r) {
  return ObjectWriter()
      .text("message", r.message)
      .text("location", r.location)
      .text("thread", r.thread)
      .text("backtrace", r.backtrace)
      .finish();
}

std::string encode(const Freeze& r) {
  return ObjectWriter()
      .number("ui_thread", r.ui_thread)
      .boolean("main", r.main)
      .number("seconds", r.seconds)
      .raw("busy", r.busy ? encode_busy(*r.busy) : "null")
      .finish();
}

std::expected<Session, std::string> decode_session(std::string_view payload) {
  auto value = parse_record(payload);
  if (!value) return std::unexpected(value.error());
  const Fields f(*value, kSessionFields);
  Session r;
  std::string error;
  // The reads go on after a failure, since the error string keeps the first one. Only renderer is
  // optional; being the last name in the table, it can also be left off the end of an array.
  read_text(f, "version", r.version, error);
  read_text(f, "commit", r.commit, error);
  read_text(f, "install", r.install, error);
  read_text(f, "os", r.os, error);
  read_text(f, "os_version", r.os_version, error);
  read_text(f, "arch", r.arch, error);
  read_text(f, "language", r.language, error);
  read_bool(f, "dark", r.dark, error);
  read_number(f, "pid", r.pid, error);
  read_text(f, "exe", r.exe, error);
  read_number(f, "started", r.started, error);
  read_text(f, "renderer", r.renderer, error, true);
  return finish(std::move(r), error);
}

std::expected<AppState, std::string> decode_app_state(std::string_view payload) {
  auto value = parse_record(payload);
  if (!value) return std::unexpected(value.error());
  const Fields f(*value, kAppStateFields);
  AppState r;
  std::string error;
  read_number(f, "downloads", r.downloads, error);
  read_number(f, "running", r.running, error);
  read_number(f, "queues", r.queues, error);
  if (const json::Value* windows = required(f, "windows", error)) {
    if (windows->kind() != json::Value::Kind::Array && error.empty())
      error = json::invalid_type(*windows, "a list");
    // One item that is not a string fails the whole record; the names collected until then are
    // dropped by finish().
    for (const auto& item : windows->items()) {
      if (const std::string* s = item.as_string())
        r.windows.push_back(*s);
      else if (error.empty())
        error = json::invalid_type(item, "a string");
    }
  }
  if (const json::Value* scale = required(f, "scale", error)) {
    // Null is what float_json() writes for a scale that is not finite. It comes back as NaN, for
    // infinity too.
    if (scale->is_null())
      r.scale = std::nanf("");
    else if (auto d = scale->as_double())
      r.scale = static_cast<float>(*d);
    else if (error.empty())
      error = json::invalid_type(*scale, "a number");
  }
  return finish(std::move(r), error);
}

std::expected<Panic, std::string> decode_panic(std::string_view payload) {
  auto value = parse_record(payload);
  if (!value) return std::unexpected(value.error());
  const Fields f(*value, kPanicFields);
  Panic r;
  std::string error;
  read_text(f, "message", r.message, error);
  read_text(f, "location", r.location, error);
  read_text(f, "thread", r.thread, error);
  read_text(f, "backtrace", r.backtrace, error);
  return finish(std::move(r), error);
}

std::expected<Freeze, std::string> decode_freeze(std::string_view payload) {
  auto value = parse_record(payload);
  if (!value) return std::unexpected(value.error());
  const Fields f(*value, kFreezeFields);
  Freeze r;
  std::string error;
  read_number(f, "ui_thread", r.ui_thread, error);
  read_bool(f, "main", r.main, error);
  read_number(f, "seconds", r.seconds, error);
  if (const json::Value* busy = f.get("busy"); busy && !busy->is_null()) {
    if (busy->kind() != json::Value::Kind::Object && busy->kind() != json::Value::Kind::Array) {
      if (error.empty()) error = json::invalid_type(*busy, "a record");
    } else {
      // The nested record has a table of its own, so it may be an array or an object whatever the
      // outer form is. In [7,true,3,[3000,1200,null]] the last item gives wall_ms 3000, cpu_ms
      // 1200 and no faults.
      const Fields b(*busy, kBusyFields);
      Busy figures;
      read_number(b, "wall_ms", figures.wall_ms, error);
      read_number(b, "cpu_ms", figures.cpu_ms, error);
      if (const json::Value* faults = b.get("faults"); faults && !faults->is_null()) {
        if (auto n = faults->as_u64())
          figures.faults = *n;
        else if (error.empty())
          error = json::invalid_value(*faults, "an integer");
      }
      // Stored even when one of the figures failed to read, because the error set by then makes
      // finish() refuse the record.
      r.busy = figures;
    }
  }
  return finish(std::move(r), error);
}

}  // namespace crash
