/*
 * Converts the enums and nested records of the settings to and from JSON values. Each codec first
 * settles the shape of its value (a name, a name with a value, an object or array of named
 * members, or a short tuple) and then hands the parts to the codecs of the member types. The first
 * failure ends the reading and travels up unchanged, so the caller gets the position nearest the
 * cause and no partial record. The codecs know nothing of sealing: secret texts pass through in
 * whatever form they arrive. The functions at the end offer some of these forms to code outside
 * the settings.
 */
#include "settings/internal/record_codecs.h"

namespace settings::detail {
namespace {

// In this and the following name lists the index is the numeric value of the enum, cast both ways
// without a check. The order must match the enum's declaration, or stored names would turn into
// other values.
constexpr std::array<std::string_view, 3> kDateOrders = {"dmy", "mdy", "ymd"};
constexpr std::array<std::string_view, 3> kServices = {"RealDebrid", "AllDebrid", "Premiumize"};
constexpr std::array<std::string_view, 4> kApis = {"opengl", "direct3d", "vulkan", "metal"};
constexpr std::array<std::string_view, 7> kBuiltins = {"General", "Compressed", "Documents", "Music",
                                                       "Programs", "Video", "Torrents"};
// The first seven names stand in the same order as in kBuiltins, so an index of 0 to 6 can be cast
// straight to BuiltinCategory. "Custom" must stay last, at index 7, which CategoryCodec::read
// tests for.
constexpr std::array<std::string_view, 8> kCategoryVariants = {
    "General", "Compressed", "Documents", "Music", "Programs", "Video", "Torrents", "Custom"};
// The order follows View::Kind, as the index is cast to it and back.
constexpr std::array<std::string_view, 5> kViewVariants = {"All", "Cat", "Unfinished", "Finished", "Queue"};

// An empty object gets this message too, as exactly one member is accepted.
constexpr std::string_view kMultiKeyMap = "invalid value: map, expected map with a single key";
constexpr std::string_view kNeedsValue = "invalid type: unit variant, expected newtype variant";

template <std::size_t N>
std::optional<std::size_t> index_of(const std::array<std::string_view, N>& names, std::string_view name) {
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return i;
  }
  return std::nullopt;
}

// A variant given as "Name" or as {"Name": value}: the name and, for the object form, the value.
struct Tagged {
  // Both pointers borrow from the value that was read, so a Tagged must not outlive it.
  const std::string* name = nullptr;
  const json::Value* value = nullptr;  // null for the string form
};

// Only splits the value into its parts. Whether the name is known, and whether it may or must
// carry a value, is left to the caller. `enum_name` serves the error message alone.
Read<Tagged> tagged(const json::Value& v, std::string_view enum_name) {
  if (const std::string* s = v.as_string()) return Tagged{s, nullptr};
  if (v.kind() == json::Value::Kind::Object) {
    if (v.members().size() != 1) return failure(std::string(kMultiKeyMap), v);
    return Tagged{&v.members()[0].key, &v.members()[0].value};
  }
  return failure(json::invalid_type(v, "enum " + std::string(enum_name)), v);
}

// Unit variants: the name alone, or with a null value.
template <class E, std::size_t N>
Read<E> read_named(const json::Value& v, std::string_view enum_name, const std::array<std::string_view, N>& names) {
  auto t = tagged(v, enum_name);
  if (!t) return std::unexpected(std::move(t.error()));
  const auto i = index_of(names, *t->name);
  if (!i) return failure(json::unknown_variant(*t->name, names), v);
  // {"dmy": null} reads the same as "dmy", while {"dmy": 1} fails with the position of the 1, not
  // of the object.
  if (t->value != nullptr && !t->value->is_null()) {
    return failure(json::invalid_type(*t->value, "unit variant"), *t->value);
  }
  return static_cast<E>(*i);
}

template <class E, std::size_t N>
json::Value write_named(E x, const std::array<std::string_view, N>& names) {
  // The index is not checked, so x must be one of the enum's named values.
  return string_value(std::string(names[static_cast<std::size_t>(x)]));
}

// Assigns a member's value from its codec, or passes the failure on.
template <class C, class T>
Read<void> take(T& out, const json::Value& v) {
  auto r = C::read(v);
  if (!r) return std::unexpected(std::move(r.error()));
  out = std::move(*r);
  return {};
}

// Checks a record after its members have been read: `seen` is indexed like `names`, and the first
// unseen index in `required` decides the message. The failure is placed at the record itself,
// since an absent member has no position of its own.
Read<void> missing(std::bitset<16> seen, std::span<const std::string_view> names,
                   std::initializer_list<std::size_t> required, const json::Value& v) {
  for (std::size_t i : required) {
    if (!seen[i]) return failure(json::missing_field(names[i]), v);
  }
  return {};
}

}  // namespace

// Members keep the order given here, and that is the order in which they are written. The key
// positions stay empty because the tree does not come from parsed text.
json::Value object_value(std::vector<std::pair<std::string, json::Value>> members) {
  std::vector<json::Member> out;
  out.reserve(members.size());
  for (auto& [key, value] : members) out.push_back(json::Member{std::move(key), {}, std::move(value)});
  return json::Value::object(std::move(out), {});
}

// Walks a record in object or array form and calls `read_member` with the index of each known
// member, so the codec needs only a switch over `names`. The returned bits tell which members were
// given, which lets the caller demand some or fill in others. `names` can have at most 16 entries,
// the width of the bitset.
Read<std::bitset<16>> read_record(const json::Value& v, std::string_view struct_name,
                                  std::span<const std::string_view> names,
                                  const std::function<Read<void>(std::size_t, const json::Value&)>& read_member) {
  std::bitset<16> seen;
  const std::string expected = "struct " + std::string(struct_name);
  if (v.kind() == json::Value::Kind::Object) {
    for (const json::Member& m : v.members()) {
      std::size_t i = 0;
      while (i < names.size() && names[i] != m.key) ++i;
      // An unknown key is skipped before its value is looked at, so neither its type nor a repeat
      // of it causes a failure.
      if (i == names.size()) continue;
      // A repeat fails at the position of the second key, before its value could overwrite the
      // first.
      if (seen[i]) return std::unexpected(json::Error{json::duplicate_field(m.key), m.key_position});
      seen[i] = true;
      if (auto r = read_member(i, m.value); !r) return std::unexpected(std::move(r.error()));
    }
    return seen;
  }
  if (v.kind() == json::Value::Kind::Array) {
    // A longer array fails, a shorter one is accepted: the members past its end stay unseen and
    // are treated like keys absent from an object.
    if (v.items().size() > names.size()) {
      return failure(invalid_length(v.items().size(), "fewer elements in array"), v);
    }
    for (std::size_t i = 0; i < v.items().size(); ++i) {
      seen[i] = true;
      if (auto r = read_member(i, v.items()[i]); !r) return std::unexpected(std::move(r.error()));
    }
    return seen;
  }
  return failure(json::invalid_type(v, expected), v);
}

// ---- named codes ----

Read<DateOrder> DateOrderCodec::read(const json::Value& v) { return read_named<DateOrder>(v, "DateOrder", kDateOrders); }
json::Value DateOrderCodec::write(DateOrder x, const WriteMode&) { return write_named(x, kDateOrders); }

Read<ServiceKind> ServiceKindCodec::read(const json::Value& v) { return read_named<ServiceKind>(v, "ServiceKind", kServices); }
json::Value ServiceKindCodec::write(ServiceKind x, const WriteMode&) { return write_named(x, kServices); }

Read<Api> ApiCodec::read(const json::Value& v) { return read_named<Api>(v, "Api", kApis); }
json::Value ApiCodec::write(Api x, const WriteMode&) { return write_named(x, kApis); }

// Accepts the built-in names alone; "Custom" fails here as an unknown variant. Errors still speak
// of "Category", the same name that CategoryCodec uses.
Read<BuiltinCategory> BuiltinCategoryCodec::read(const json::Value& v) {
  return read_named<BuiltinCategory>(v, "Category", kBuiltins);
}
json::Value BuiltinCategoryCodec::write(BuiltinCategory x, const WriteMode&) { return write_named(x, kBuiltins); }

// "Music" has index 3 and becomes the BuiltinCategory with value 3; {"Custom": 5} becomes
// CustomCategoryId 5. A bare "Custom" fails because there is no number to take.
Read<Category> CategoryCodec::read(const json::Value& v) {
  auto t = tagged(v, "Category");
  if (!t) return std::unexpected(std::move(t.error()));
  const auto i = index_of(kCategoryVariants, *t->name);
  if (!i) return failure(json::unknown_variant(*t->name, kCategoryVariants), v);
  if (*i == 7) {  // Custom carries its number
    if (t->value == nullptr) return failure(std::string(kNeedsValue), v);
    auto id = Int<std::uint32_t>::read(*t->value);
    if (!id) return std::unexpected(std::move(id.error()));
    return Category{CustomCategoryId{*id}};
  }
  // The built-in names carry nothing, so only an explicit null is let through beside them.
  if (t->value != nullptr && !t->value->is_null()) return failure(json::invalid_type(*t->value, "unit variant"), *t->value);
  return Category{static_cast<BuiltinCategory>(*i)};
}

json::Value CategoryCodec::write(const Category& x, const WriteMode& m) {
  // The variant has two alternatives in use here, so once it is not a custom number the std::get
  // below cannot throw unless the variant is valueless.
  if (const auto* custom = std::get_if<CustomCategoryId>(&x)) {
    return object_value({{"Custom", number_value(custom->id)}});
  }
  return BuiltinCategoryCodec::write(std::get<BuiltinCategory>(x), m);
}

// Reads the kind from the name and then the value that this kind carries: {"Cat": "Music"} sets
// the category, {"Queue": 3} sets queue to 3, and "All" carries nothing. The part that a kind does
// not use keeps the default of View.
Read<View> ViewCodec::read(const json::Value& v) {
  auto t = tagged(v, "View");
  if (!t) return std::unexpected(std::move(t.error()));
  const auto i = index_of(kViewVariants, *t->name);
  if (!i) return failure(json::unknown_variant(*t->name, kViewVariants), v);
  View view;
  view.kind = static_cast<View::Kind>(*i);
  if (view.kind == View::Kind::all) {
    if (t->value != nullptr && !t->value->is_null()) return failure(json::invalid_type(*t->value, "unit variant"), *t->value);
    return view;
  }
  // All the remaining kinds need the object form, so a bare "Finished" fails even though its
  // category is optional.
  if (t->value == nullptr) return failure(std::string(kNeedsValue), v);
  switch (view.kind) {
    case View::Kind::cat:
      // This kind must name a category, whereas the two below read theirs through Opt.
      if (auto r = take<CategoryCodec>(view.category, *t->value); !r) return std::unexpected(std::move(r.error()));
      break;
    case View::Kind::unfinished:
    case View::Kind::finished:
      if (auto r = take<Opt<CategoryCodec>>(view.category, *t->value); !r) return std::unexpected(std::move(r.error()));
      break;
    // Only the queue kind is left here, as `all` has returned above and the other three have their
    // own cases.
    default:
      if (auto r = take<Int<std::uint64_t>>(view.queue, *t->value); !r) return std::unexpected(std::move(r.error()));
  }
  return view;
}

json::Value ViewCodec::write(const View& x, const WriteMode& m) {
  const std::string name(kViewVariants[static_cast<std::size_t>(x.kind)]);
  switch (x.kind) {
    case View::Kind::all: return string_value(name);
    case View::Kind::queue: return object_value({{name, number_value(x.queue)}});
    // Covers cat, unfinished and finished. A cat view should have its category set, because the
    // reader takes that kind's value without Opt.
    default: return object_value({{name, Opt<CategoryCodec>::write(x.category, m)}});
  }
}

// ---- object records ----

namespace {
// The order in these lists does double duty: it gives the case numbers in the readers below and
// the item order of a record in array form. A change here needs the same change in the matching
// switch.
constexpr std::array<std::string_view, 4> kRegionalMembers = {"custom", "order", "clock24", "week_start"};
constexpr std::array<std::string_view, 3> kSubsMembers = {"langs", "automatic", "embed"};
constexpr std::array<std::string_view, 6> kAccountMembers = {"id", "service", "enabled", "user", "state", "secret"};
constexpr std::array<std::string_view, 4> kCustomMembers = {"id", "name", "types", "folder"};
constexpr std::array<std::string_view, 4> kEditMembers = {"category", "name", "types", "deleted"};
}  // namespace

Read<Regional> RegionalCodec::read(const json::Value& v) {
  Regional out;
  // read_record passes only indexes below the size of the name list, so `default` in this and the
  // similar switches stands for the last member.
  auto seen = read_record(v, "Regional", kRegionalMembers, [&](std::size_t i, const json::Value& m) -> Read<void> {
    switch (i) {
      case 0: return take<Bool>(out.custom, m);
      case 1: return take<DateOrderCodec>(out.order, m);
      case 2: return take<Bool>(out.clock24, m);
      default: return take<Int<std::uint8_t>>(out.week_start, m);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  // Only `order`, `clock24` and `week_start` fall back to the system; an absent `custom` keeps the
  // default of Regional. The array [true, "mdy"] thus sets the first two members and takes the
  // clock and the first weekday from the system. When all three are given, the system is not asked
  // at all.
  if (!(*seen)[1] || !(*seen)[2] || !(*seen)[3]) {  // the system's values, asked once for the record
    const Regional system = system_regional();
    if (!(*seen)[1]) out.order = system.order;
    if (!(*seen)[2]) out.clock24 = system.clock24;
    if (!(*seen)[3]) out.week_start = system.week_start;
  }
  return out;
}

json::Value RegionalCodec::write(const Regional& x, const WriteMode& m) {
  return object_value({{"custom", bool_value(x.custom)},
                       {"order", DateOrderCodec::write(x.order, m)},
                       {"clock24", bool_value(x.clock24)},
                       {"week_start", number_value(x.week_start)}});
}

// No member is required, so an empty object or array yields a default Subs.
Read<Subs> SubsCodec::read(const json::Value& v) {
  Subs out;
  auto seen = read_record(v, "Subs", kSubsMembers, [&](std::size_t i, const json::Value& m) -> Read<void> {
    switch (i) {
      case 0: return take<List<Text>>(out.langs, m);
      case 1: return take<Bool>(out.automatic, m);
      default: return take<Bool>(out.embed, m);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return out;
}

json::Value SubsCodec::write(const Subs& x, const WriteMode& m) {
  return object_value({{"langs", List<Text>::write(x.langs, m)},
                       {"automatic", bool_value(x.automatic)},
                       {"embed", bool_value(x.embed)}});
}

// No member is required here either. `secret` holds the text as stored; read_from_value opens it
// after the whole settings record has been read.
Read<DebridAccount> DebridAccountCodec::read(const json::Value& v) {
  DebridAccount out;
  auto seen = read_record(v, "DebridAccount", kAccountMembers, [&](std::size_t i, const json::Value& m) -> Read<void> {
    switch (i) {
      case 0: return take<Int<std::uint64_t>>(out.id, m);
      case 1: return take<ServiceKindCodec>(out.service, m);
      case 2: return take<Bool>(out.enabled, m);
      case 3: return take<Text>(out.user, m);
      case 4: return take<Text>(out.state, m);
      default: return take<Text>(out.secret, m);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  return out;
}

// `secret` is written exactly as it stands in x. When the settings are to be sealed,
// debrid_accounts_field passes copies whose secret is already replaced.
json::Value DebridAccountCodec::write(const DebridAccount& x, const WriteMode& m) {
  return object_value({{"id", number_value(x.id)},
                       {"service", ServiceKindCodec::write(x.service, m)},
                       {"enabled", bool_value(x.enabled)},
                       {"user", string_value(x.user)},
                       {"state", string_value(x.state)},
                       {"secret", string_value(x.secret)}});
}

Read<CustomCategory> CustomCategoryCodec::read(const json::Value& v) {
  CustomCategory out;
  auto seen = read_record(v, "CustomCategory", kCustomMembers, [&](std::size_t i, const json::Value& m) -> Read<void> {
    switch (i) {
      case 0: return take<Int<std::uint32_t>>(out.id, m);
      case 1: return take<Text>(out.name, m);
      case 2: return take<Text>(out.types, m);
      default: return take<Opt<Text>>(out.folder, m);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  // `id`, `name` and `types` must be given, also in array form: [5, "Books"] fails for the missing
  // `types`. Only `folder` may be left out.
  if (auto r = missing(*seen, kCustomMembers, {0, 1, 2}, v); !r) return std::unexpected(std::move(r.error()));
  return out;
}

json::Value CustomCategoryCodec::write(const CustomCategory& x, const WriteMode& m) {
  return object_value({{"id", number_value(x.id)},
                       {"name", string_value(x.name)},
                       {"types", string_value(x.types)},
                       {"folder", Opt<Text>::write(x.folder, m)}});
}

Read<BuiltinEdit> BuiltinEditCodec::read(const json::Value& v) {
  BuiltinEdit out;
  auto seen = read_record(v, "BuiltinEdit", kEditMembers, [&](std::size_t i, const json::Value& m) -> Read<void> {
    switch (i) {
      case 0: return take<BuiltinCategoryCodec>(out.category, m);
      case 1: return take<Opt<Text>>(out.name, m);
      case 2: return take<Opt<Text>>(out.types, m);
      default: return take<Bool>(out.deleted, m);
    }
  });
  if (!seen) return std::unexpected(std::move(seen.error()));
  // An edit means nothing without the category it applies to, so index 0 is the one required
  // member.
  if (auto r = missing(*seen, kEditMembers, {0}, v); !r) return std::unexpected(std::move(r.error()));
  return out;
}

// `name` and `types` only when set, `deleted` only when true: an edit that only hides a category
// is {"category", "deleted"}.
json::Value BuiltinEditCodec::write(const BuiltinEdit& x, const WriteMode& m) {
  std::vector<std::pair<std::string, json::Value>> members;
  members.emplace_back("category", BuiltinCategoryCodec::write(x.category, m));
  if (x.name) members.emplace_back("name", Text::write(*x.name, m));
  if (x.types) members.emplace_back("types", Text::write(*x.types, m));
  // Because false is not written, reading an absent `deleted` has to give false again, and that
  // depends on the default in BuiltinEdit.
  if (x.deleted) members.emplace_back("deleted", bool_value(true));
  return object_value(std::move(members));
}

// ---- fixed arrays and tuples ----

Read<WindowPlacement> WindowPlacementCodec::read(const json::Value& v) {
  // The four numbers are x, y, width and height, so [10, 20, 800, 600] is an 800 by 600 window at
  // 10, 20. The writer below uses the same order, and both must change together.
  auto a = Fixed<Int<std::int32_t>, 4>::read(v);
  if (!a) return std::unexpected(std::move(a.error()));
  return WindowPlacement{(*a)[0], (*a)[1], (*a)[2], (*a)[3]};
}
json::Value WindowPlacementCodec::write(const WindowPlacement& x, const WriteMode& m) {
  return Fixed<Int<std::int32_t>, 4>::write({x.x, x.y, x.width, x.height}, m);
}

Read<DropTargetPosition> DropTargetPositionCodec::read(const json::Value& v) {
  auto a = Fixed<Int<std::int32_t>, 2>::read(v);
  if (!a) return std::unexpected(std::move(a.error()));
  return DropTargetPosition{(*a)[0], (*a)[1]};
}
json::Value DropTargetPositionCodec::write(const DropTargetPosition& x, const WriteMode& m) {
  return Fixed<Int<std::int32_t>, 2>::write({x.x, x.y}, m);
}

Read<SoundSlot> SoundSlotCodec::read(const json::Value& v) {
  // The first star at the uses below opens the checked result, the second reaches the item list.
  // Items go by place, so a new member would change the length that this record's reader asks for.
  auto items = tuple(v, 2);
  if (!items) return std::unexpected(std::move(items.error()));
  SoundSlot out;
  if (auto r = take<Bool>(out.on, (**items)[0]); !r) return std::unexpected(std::move(r.error()));
  if (auto r = take<Text>(out.file, (**items)[1]); !r) return std::unexpected(std::move(r.error()));
  return out;
}
json::Value SoundSlotCodec::write(const SoundSlot& x, const WriteMode&) {
  return array_value({bool_value(x.on), string_value(x.file)});
}

// A login is stored as [site, user, password]. The password stays in its stored form until
// read_from_value opens the secrets of the complete record.
Read<SiteLogin> SiteLoginCodec::read(const json::Value& v) {
  auto items = tuple(v, 3);
  if (!items) return std::unexpected(std::move(items.error()));
  SiteLogin out;
  if (auto r = take<Text>(out.site, (**items)[0]); !r) return std::unexpected(std::move(r.error()));
  if (auto r = take<Text>(out.user, (**items)[1]); !r) return std::unexpected(std::move(r.error()));
  if (auto r = take<Text>(out.password, (**items)[2]); !r) return std::unexpected(std::move(r.error()));
  return out;
}
// The write mode is ignored, so the password goes out as given. Whoever needs it sealed must do
// that beforehand, as site_logins_field does on its copy.
json::Value SiteLoginCodec::write(const SiteLogin& x, const WriteMode&) {
  return array_value({string_value(x.site), string_value(x.user), string_value(x.password)});
}

Read<ConnectionException> ConnectionExceptionCodec::read(const json::Value& v) {
  auto items = tuple(v, 2);
  if (!items) return std::unexpected(std::move(items.error()));
  ConnectionException out;
  if (auto r = take<Text>(out.server, (**items)[0]); !r) return std::unexpected(std::move(r.error()));
  // The count is read as a number, so ["host", 4] is accepted and ["host", "4"] is not.
  if (auto r = take<Int<std::uint32_t>>(out.count, (**items)[1]); !r) return std::unexpected(std::move(r.error()));
  return out;
}
json::Value ConnectionExceptionCodec::write(const ConnectionException& x, const WriteMode&) {
  return array_value({string_value(x.server), number_value(x.count)});
}

Read<CategoryFolder> CategoryFolderCodec::read(const json::Value& v) {
  auto items = tuple(v, 2);
  if (!items) return std::unexpected(std::move(items.error()));
  CategoryFolder out;
  if (auto r = take<Text>(out.name, (**items)[0]); !r) return std::unexpected(std::move(r.error()));
  if (auto r = take<Text>(out.folder, (**items)[1]); !r) return std::unexpected(std::move(r.error()));
  return out;
}
json::Value CategoryFolderCodec::write(const CategoryFolder& x, const WriteMode&) {
  return array_value({string_value(x.name), string_value(x.folder)});
}

Read<BrowserEntry> BrowserEntryCodec::read(const json::Value& v) {
  auto items = tuple(v, 2);
  if (!items) return std::unexpected(std::move(items.error()));
  BrowserEntry out;
  if (auto r = take<Text>(out.name, (**items)[0]); !r) return std::unexpected(std::move(r.error()));
  if (auto r = take<Bool>(out.on, (**items)[1]); !r) return std::unexpected(std::move(r.error()));
  return out;
}
json::Value BrowserEntryCodec::write(const BrowserEntry& x, const WriteMode&) {
  return array_value({string_value(x.name), bool_value(x.on)});
}

}  // namespace settings::detail

namespace settings {

// These wrappers give callers outside the settings the same codecs, so a category or a subtitle
// choice has one form wherever it is stored.
std::expected<Category, json::Error> read_category(const json::Value& value) {
  return detail::CategoryCodec::read(value);
}
// A default write mode is enough here and for Subs, as neither holds a secret that the mode could
// affect.
json::Value category_value(const Category& category) { return detail::CategoryCodec::write(category, {}); }
std::expected<Subs, json::Error> read_subs(const json::Value& value) { return detail::SubsCodec::read(value); }
json::Value subs_value(const Subs& subs) { return detail::SubsCodec::write(subs, {}); }
std::expected<View, json::Error> read_view(const json::Value& value) { return detail::ViewCodec::read(value); }

}  // namespace settings
