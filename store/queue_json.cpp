// JSON forms of `Queue`, its `Schedule` and the column `Layout`.
#include <array>

#include "store/internal/record_reader.h"
#include "store/internal/value_builders.h"
#include "store/list_json.h"

namespace store {
namespace {

using namespace detail;
using FC = FieldClass;

// The position of each name is the numeric value of its PowerAction. read_power casts position to
// enumerator and schedule_value casts back, so reordering the names or the enum alone would change
// what saved files mean.
constexpr std::array<std::string_view, 3> kPowerNames = {"ShutDown", "Sleep", "Hibernate"};

// Reads a time of day from a three-element array, hour first: [7, 30, 0] becomes hour 7, minute
// 30, second 0. The reader is passed to optional() for start_at and stop_at, so it deals only with
// a time that is present.
Read<ClockTime> read_clock(const json::Value& v) {
  auto items = tuple(v, 3);
  if (!items) return std::unexpected(std::move(items.error()));
  ClockTime t;
  // The double star first opens the expected result, then what it holds, to reach the elements.
  // The first element that fails ends the read with its own error, so a partly filled time is
  // never returned.
  if (auto r = assign(t.hour, integer<std::uint8_t>((**items)[0])); !r) return std::unexpected(r.error());
  if (auto r = assign(t.minute, integer<std::uint8_t>((**items)[1])); !r) return std::unexpected(r.error());
  if (auto r = assign(t.second, integer<std::uint8_t>((**items)[2])); !r) return std::unexpected(r.error());
  return t;
}
// The element order must stay the one read_clock takes apart by index; the array carries no names
// that would reveal a swap.
json::Value clock_value(const ClockTime& t) {
  return array_value({number_value(t.hour), number_value(t.minute), number_value(t.second)});
}

// Reads a calendar date from [year, month, day], so [2026, 3, 4] is the fourth of March. The year
// is signed and the other two are unsigned, matching the members of Day. Whether the date exists
// in the calendar is not decided here.
Read<Day> read_day(const json::Value& v) {
  auto items = tuple(v, 3);
  if (!items) return std::unexpected(std::move(items.error()));
  Day d;
  if (auto r = assign(d.year, integer<std::int32_t>((**items)[0])); !r) return std::unexpected(r.error());
  if (auto r = assign(d.month, integer<std::uint32_t>((**items)[1])); !r) return std::unexpected(r.error());
  if (auto r = assign(d.day, integer<std::uint32_t>((**items)[2])); !r) return std::unexpected(r.error());
  return d;
}
// Writes the parts in the order read_day expects; swapping month and day here would still read
// back without an error for many dates.
json::Value day_value(const Day& d) {
  return array_value({number_value(d.year), number_value(d.month), number_value(d.day)});
}

// Reads the seven day switches by position. Which weekday comes first is not fixed here: the index
// in the file is the index in Schedule::days, and schedule_value writes them in the same order.
Read<std::array<bool, 7>> read_days(const json::Value& v) {
  auto items = tuple(v, 7);
  if (!items) return std::unexpected(std::move(items.error()));
  std::array<bool, 7> out{};
  for (std::size_t i = 0; i < 7; ++i) {
    if (auto r = assign(out[i], boolean((**items)[i])); !r) return std::unexpected(r.error());
  }
  return out;
}

// Turns a stored name into its place in kPowerNames and that place into the enumerator: "Sleep" is
// at 1 and gives the PowerAction with value 1. A failed lookup returns before the cast, so only a
// place from the table is ever converted.
Read<PowerAction> read_power(const json::Value& v) {
  auto i = named(v, "PowerAction", kPowerNames);
  if (!i) return std::unexpected(std::move(i.error()));
  return static_cast<PowerAction>(*i);
}

// Each entry ties a key to its field class and to the function that converts the value and stores
// it in the Schedule. The keys must match those in schedule_value, and a new member needs an entry
// in both. The array size has to follow: too small does not compile, too large leaves an empty
// entry at the end.
constexpr std::array<Field<Schedule>, 12> kScheduleFields = {{
    {"start_on_startup", FC::defaulted,
     [](Schedule& s, const json::Value& v) { return assign(s.start_on_startup, boolean(v)); }},
    {"start_at", FC::defaulted,
     [](Schedule& s, const json::Value& v) { return assign(s.start_at, optional(v, read_clock)); }},
    {"days", FC::defaulted, [](Schedule& s, const json::Value& v) { return assign(s.days, read_days(v)); }},
    {"stop_at", FC::defaulted,
     [](Schedule& s, const json::Value& v) { return assign(s.stop_at, optional(v, read_clock)); }},
    {"retries", FC::defaulted,
     [](Schedule& s, const json::Value& v) { return assign(s.retries, optional(v, integer<std::uint32_t>)); }},
    {"once", FC::defaulted, [](Schedule& s, const json::Value& v) { return assign(s.once, optional(v, read_day)); }},
    {"open_when_done", FC::defaulted,
     [](Schedule& s, const json::Value& v) { return assign(s.open_when_done, optional(v, text)); }},
    {"hang_up", FC::defaulted, [](Schedule& s, const json::Value& v) { return assign(s.hang_up, boolean(v)); }},
    {"exit_when_done", FC::defaulted,
     [](Schedule& s, const json::Value& v) { return assign(s.exit_when_done, boolean(v)); }},
    {"turn_off", FC::defaulted,
     [](Schedule& s, const json::Value& v) { return assign(s.turn_off, optional(v, read_power)); }},
    {"force_close", FC::defaulted,
     [](Schedule& s, const json::Value& v) { return assign(s.force_close, boolean(v)); }},
    {"wake", FC::defaulted, [](Schedule& s, const json::Value& v) { return assign(s.wake, boolean(v)); }},
}};

// The schedule is the one defaulted field here, while the other four are required. Its value goes
// through read_schedule, so an error inside the nested object comes back as an error of the
// queue's field.
constexpr std::array<Field<Queue>, 5> kQueueFields = {{
    {"name", FC::required, [](Queue& q, const json::Value& v) { return assign(q.name, text(v)); }},
    {"files_at_once", FC::required,
     [](Queue& q, const json::Value& v) { return assign(q.files_at_once, integer<std::uint32_t>(v)); }},
    {"items", FC::required,
     [](Queue& q, const json::Value& v) { return assign(q.items, list(v, integer<std::uint64_t>)); }},
    {"sync", FC::required, [](Queue& q, const json::Value& v) { return assign(q.sync, boolean(v)); }},
    {"schedule", FC::defaulted, [](Queue& q, const json::Value& v) { return assign(q.schedule, read_schedule(v)); }},
}};

// A width written as null (it was not finite when saved) reads back as not-a-number, so such a
// file stays readable.
Read<float> read_width(const json::Value& v) {
  if (v.is_null()) return std::numeric_limits<float>::quiet_NaN();
  return f32(v);
}

// Reads the sort setting from a pair such as [3, true], giving first = 3 and second = true. The
// number comes first, as layout_value writes it.
Read<std::pair<std::uint64_t, bool>> read_sort(const json::Value& v) {
  auto items = tuple(v, 2);
  if (!items) return std::unexpected(std::move(items.error()));
  std::pair<std::uint64_t, bool> out;
  if (auto r = assign(out.first, integer<std::uint64_t>((**items)[0])); !r) return std::unexpected(r.error());
  if (auto r = assign(out.second, boolean((**items)[1])); !r) return std::unexpected(r.error());
  return out;
}

// The lists order, widths and visible are read independently, and nothing here compares their
// lengths. The sort field is read through optional(), so a layout can go without one.
constexpr std::array<Field<Layout>, 4> kLayoutFields = {{
    {"order", FC::required,
     [](Layout& l, const json::Value& v) { return assign(l.order, list(v, integer<std::uint64_t>)); }},
    {"widths", FC::required, [](Layout& l, const json::Value& v) { return assign(l.widths, list(v, read_width)); }},
    {"visible", FC::required,
     [](Layout& l, const json::Value& v) -> Read<void> {
       // The list is read whole into a temporary and then copied by range, which works even if its
       // container type differs from that of visible. A bad element returns before the assignment,
       // leaving visible as it was.
       auto r = list(v, boolean);
       if (!r) return std::unexpected(std::move(r.error()));
       l.visible.assign(r->begin(), r->end());
       return {};
     }},
    {"sort", FC::optional, [](Layout& l, const json::Value& v) { return assign(l.sort, optional(v, read_sort)); }},
}};

}  // namespace

// Also serves as the reader for the nested schedule in kQueueFields, so a change to the schedule
// table affects queue records too.
std::expected<Schedule, json::Error> read_schedule(const json::Value& value) {
  return read_record(value, "Schedule", kScheduleFields);
}

// Every member is added on each save, including switches that are off and optionals without a
// value. The days are converted first because they are a fixed array of bools that becomes one
// JSON array.
json::Value schedule_value(const Schedule& s) {
  std::vector<json::Value> days;
  for (const bool d : s.days) days.push_back(bool_value(d));
  return ObjectBuilder()
      .add("start_on_startup", bool_value(s.start_on_startup))
      .add("start_at", optional_value(s.start_at, clock_value))
      .add("days", array_value(std::move(days)))
      .add("stop_at", optional_value(s.stop_at, clock_value))
      .add("retries", optional_value(s.retries, number_value<std::uint32_t>))
      .add("once", optional_value(s.once, day_value))
      .add("open_when_done", optional_value(s.open_when_done, text_value))
      .add("hang_up", bool_value(s.hang_up))
      .add("exit_when_done", bool_value(s.exit_when_done))
      .add("turn_off", optional_value(s.turn_off,
                                      [](PowerAction p) {
                                        // The enumerator indexes the table unchecked, so its value
                                        // must be 0 to 2; a new PowerAction needs its name added
                                        // to kPowerNames first.
                                        return json::Value::string(
                                            std::string(kPowerNames[static_cast<std::size_t>(p)]), {});
                                      }))
      .add("force_close", bool_value(s.force_close))
      .add("wake", bool_value(s.wake))
      .build();
}

// Conversion and errors come from the table: a new queue member is added to kQueueFields and
// queue_value, not here.
std::expected<Queue, json::Error> read_queue(const json::Value& value) {
  return read_record(value, "Queue", kQueueFields);
}

// Item ids keep their list order, which matters because pick_next starts items in that order. The
// keys must stay equal to those in kQueueFields, where a renamed required key would no longer be
// found on reading.
json::Value queue_value(const Queue& q) {
  return ObjectBuilder()
      .add("name", text_value(q.name))
      .add("files_at_once", number_value(q.files_at_once))
      .add("items", list_value(q.items, number_value<std::uint64_t>))
      .add("sync", bool_value(q.sync))
      .add("schedule", schedule_value(q.schedule))
      .build();
}

std::expected<Layout, json::Error> read_layout(const json::Value& value) {
  return read_record(value, "Layout", kLayoutFields);
}

// Widths go through f32_value and come back through read_width, which accepts the null that a
// width without a finite value is saved as. The flags are collected in a loop, in the same
// positions read_layout restores.
json::Value layout_value(const Layout& l) {
  std::vector<json::Value> visible;
  for (const bool b : l.visible) visible.push_back(bool_value(b));
  return ObjectBuilder()
      .add("order", list_value(l.order, number_value<std::uint64_t>))
      .add("widths", list_value(l.widths, f32_value))
      .add("visible", array_value(std::move(visible)))
      .add("sort", optional_value(l.sort,
                                  [](const std::pair<std::uint64_t, bool>& s) {
                                    // The pair is written number first, the order read_sort relies
                                    // on.
                                    return array_value({number_value(s.first), bool_value(s.second)});
                                  }))
      .build();
}

}  // namespace store
