#pragma once
// Codecs of the nested settings records and named choices (see json_codec.h for the shape).

#include <bitset>
#include <functional>
#include <span>

#include "settings/internal/json_codec.h"
#include "settings/settings.h"

namespace settings::detail {

// Reads a record given as an object (members by name in any order; unknown names read over) or as
// an array (members in declaration order; fewer is fine, more fails). `read_member(i, value)`
// reads member i. Gives which members were present. Any other value fails naming `struct_name`.
Read<std::bitset<16>> read_record(const json::Value& v, std::string_view struct_name,
                                  std::span<const std::string_view> names,
                                  const std::function<Read<void>(std::size_t, const json::Value&)>& read_member);

// Named codes: a string equal to one of the names, or {"name": null}.
struct DateOrderCodec {
  static Read<DateOrder> read(const json::Value& v);
  static json::Value write(DateOrder x, const WriteMode&);
};
struct ServiceKindCodec {
  static Read<ServiceKind> read(const json::Value& v);
  static json::Value write(ServiceKind x, const WriteMode&);
};
struct ApiCodec {
  static Read<Api> read(const json::Value& v);
  static json::Value write(Api x, const WriteMode&);
};
struct BuiltinCategoryCodec {
  static Read<BuiltinCategory> read(const json::Value& v);
  static json::Value write(BuiltinCategory x, const WriteMode&);
};
struct CategoryCodec {  // a built-in name, or {"Custom": number}
  static Read<Category> read(const json::Value& v);
  static json::Value write(const Category& x, const WriteMode&);
};
struct ViewCodec {
  static Read<View> read(const json::Value& v);
  static json::Value write(const View& x, const WriteMode&);
};

struct RegionalCodec {
  static Read<Regional> read(const json::Value& v);
  static json::Value write(const Regional& x, const WriteMode&);
};
struct SubsCodec {
  static Read<Subs> read(const json::Value& v);
  static json::Value write(const Subs& x, const WriteMode&);
};
// `secret` is read and written as held: the stored form in files; opening and sealing are the
// callers' (they know each account's entry key).
struct DebridAccountCodec {
  static Read<DebridAccount> read(const json::Value& v);
  static json::Value write(const DebridAccount& x, const WriteMode&);
};
struct CustomCategoryCodec {
  static Read<CustomCategory> read(const json::Value& v);
  static json::Value write(const CustomCategory& x, const WriteMode&);
};
struct BuiltinEditCodec {
  static Read<BuiltinEdit> read(const json::Value& v);
  static json::Value write(const BuiltinEdit& x, const WriteMode&);
};

// Fixed-size arrays and tuples.
struct WindowPlacementCodec {
  static Read<WindowPlacement> read(const json::Value& v);
  static json::Value write(const WindowPlacement& x, const WriteMode&);
};
struct DropTargetPositionCodec {
  static Read<DropTargetPosition> read(const json::Value& v);
  static json::Value write(const DropTargetPosition& x, const WriteMode&);
};
struct SoundSlotCodec {
  static Read<SoundSlot> read(const json::Value& v);
  static json::Value write(const SoundSlot& x, const WriteMode&);
};
struct SiteLoginCodec {  // password as held, like DebridAccountCodec's secret
  static Read<SiteLogin> read(const json::Value& v);
  static json::Value write(const SiteLogin& x, const WriteMode&);
};
struct ConnectionExceptionCodec {
  static Read<ConnectionException> read(const json::Value& v);
  static json::Value write(const ConnectionException& x, const WriteMode&);
};
struct CategoryFolderCodec {
  static Read<CategoryFolder> read(const json::Value& v);
  static json::Value write(const CategoryFolder& x, const WriteMode&);
};
struct BrowserEntryCodec {
  static Read<BrowserEntry> read(const json::Value& v);
  static json::Value write(const BrowserEntry& x, const WriteMode&);
};

}  // namespace settings::detail
