#pragma once
// Reading a record over a json::Value tree, the general rules shared by the readers of stored
// records and of service answers. A record is read from an object (keys in any order, unknown keys
// skipped, a field key met twice an error) or, where the record allows it, from an array of its
// field values in table order. Each field is required, optional or defaulted:
//   key absent:     required -> missing field; optional -> none; defaulted -> the default
//   element absent: required, optional -> invalid length; defaulted -> the default
// More elements than fields are refused. Records start from their default-constructed value,
// which holds every default. RecordFromMembers reads the object form from its members as a
// reader hands them over (json::ElementReader), without the object's tree.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/json_read.h"
#include "core/json_value.h"

namespace json::record {

using json::read::failure;
using json::read::Read;

enum class FieldClass : std::uint8_t { required, optional, defaulted };

template <class R>
struct Field {
  std::string_view key;
  FieldClass field_class;
  Read<void> (*read)(R& record, const json::Value& value);
  // Reads a scalar value as the reader read it, with no tree (RecordFromMembers::scalar): true when
  // read, exactly as `read` would; false, leaving the record as it was, for `read` to read it (and
  // name its failure). None: the field is always read by `read`.
  bool (*quick)(R& record, const json::Scalar& value) = nullptr;
};

enum class Forms : std::uint8_t { object_only, object_or_array };

// One record of the object form, member by member.
template <class R, std::size_t N>
class RecordFromMembers {
 public:
  // `fields` outlives the reader.
  explicit RecordFromMembers(const std::array<Field<R>, N>& fields) : fields_(fields) {}

  // A record begins: its members are read into `record`, which holds the defaults and outlives
  // the reading.
  void begin(R& record) {
    record_ = &record;
    seen_ = {};
    failure_.reset();
    next_ = 0;
  }
  // The next member; false once the record has failed (what follows is not read).
  bool member(std::string_view key, json::Position key_at, const json::Value& value) {
    const std::size_t i = take(key, key_at);
    if (i < N && !failure_) {
      if (auto r = fields_[i].read(*record_, value); !r) failure_ = std::move(r.error());
    }
    return !failure_;
  }
  // The next member, whose value is a scalar, read by its field's quick reader: true when taken
  // (read, a key that is no field, or the record failed already); false when it has to come again
  // through member() as its tree, which then reads it or names its failure.
  bool scalar(std::string_view key, const json::Scalar& value) {
    if (failure_) return true;
    const std::size_t i = find(key);
    if (i == N) return true;
    if (seen_[i] || fields_[i].quick == nullptr || !fields_[i].quick(*record_, value)) return false;
    seen_[i] = true;
    return true;
  }
  // The next member, whose value the caller reads: it counts as given, and is checked for
  // repetition, but is not read. Its failure, should its reading fail, comes before any of a member
  // after it.
  bool member_read_elsewhere(std::string_view key, json::Position key_at) {
    (void)take(key, key_at);
    return !failure_;
  }
  // Whether the record was read, or its first failure: that of a member, else the first required
  // field missing, named at `at` (where the object's reading ended).
  Read<void> end(json::Position at) {
    return finish([at] { return at; });
  }
  Read<void> end(const json::Place& at) {
    return finish([&at] { return at.position(); });
  }

 private:
  template <class At>
  Read<void> finish(const At& at) {
    if (failure_) return std::unexpected(std::move(*failure_));
    for (std::size_t i = 0; i < N; ++i) {
      if (!seen_[i] && fields_[i].field_class == FieldClass::required) {
        return std::unexpected(json::Error{json::missing_field(fields_[i].key), at()});
      }
    }
    return {};
  }
  // The field of `key` (N for a key that is none), noted as given; a field given twice fails.
  std::size_t take(std::string_view key, json::Position key_at) {
    if (failure_) return N;
    const std::size_t i = find(key);
    if (i == N) return N;
    if (seen_[i]) failure_ = json::Error{json::duplicate_field(key), key_at};
    seen_[i] = true;
    return i;
  }
  // Keys mostly come in the table's order, as the writers write them: the search starts after the
  // key found last.
  std::size_t find(std::string_view key) {
    for (std::size_t k = 0; k < N; ++k) {
      const std::size_t i = next_ + k < N ? next_ + k : next_ + k - N;
      if (fields_[i].key == key) {
        next_ = i + 1 < N ? i + 1 : 0;
        return i;
      }
    }
    return N;
  }

  const std::array<Field<R>, N>& fields_;
  R* record_ = nullptr;
  std::array<bool, N> seen_{};
  std::optional<json::Error> failure_;
  std::size_t next_ = 0;
};

template <class R, std::size_t N>
Read<R> read_record(const json::Value& v, std::string_view name, const std::array<Field<R>, N>& fields,
                    Forms forms = Forms::object_or_array, R record = R{}) {
  if (v.kind() == json::Value::Kind::Object) {
    RecordFromMembers<R, N> reader(fields);
    reader.begin(record);
    for (const json::Member& m : v.members()) {
      if (!reader.member(m.key, m.key_position, m.value)) break;
    }
    if (auto r = reader.end(v.position()); !r) return std::unexpected(std::move(r.error()));
    return record;
  }
  if (v.kind() == json::Value::Kind::Array && forms == Forms::object_or_array) {
    const auto& items = v.items();
    for (std::size_t i = 0; i < N; ++i) {
      if (i < items.size()) {
        if (auto r = fields[i].read(record, items[i]); !r) return std::unexpected(std::move(r.error()));
      } else if (fields[i].field_class != FieldClass::defaulted) {
        return failure("invalid length " + std::to_string(i) + ", expected struct " + std::string(name) +
                           " with " + std::to_string(N) + " elements",
                       v);
      }
    }
    if (items.size() > N) return failure("trailing characters", items[N]);
    return record;
  }
  return failure(json::invalid_type(v, "struct " + std::string(name)), v);
}

}  // namespace json::record
