#pragma once
// The answers of the debrid services that the link unlock and the transfers read: AllDebrid's
// envelope and its data records, Real-Debrid's bare records, Premiumize's records behind their
// status word. Same reading rules as service_answers.h: exact keys, unknown keys skipped, a named
// key given twice fails, one JSON value per body, at most 127 levels of nesting. AllDebrid records
// may also come as arrays of their values in field order.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json_value.h"
#include "store/service_answers.h"

namespace alldebrid {

// Every AllDebrid answer; `data` is kept as read and handed to the record reader of the request.
struct Envelope {
  std::string status;
  std::optional<json::Value> data;  // none when absent or null
  std::optional<ErrorBody> error;
};
[[nodiscard]] std::expected<Envelope, json::Error> read_envelope(std::string_view body);

struct Unlock {
  std::string link;
  std::optional<std::string> filename;
  std::int64_t filesize = 0;
  std::optional<std::int64_t> delayed;
  bool operator==(const Unlock&) const = default;
};
struct Delayed {
  std::int64_t status = 0;  // 2 ready, 3 failed, else still being prepared
  std::int64_t time_left = 0;
  std::optional<std::string> link;
  bool operator==(const Delayed&) const = default;
};
struct One {
  std::optional<std::int64_t> id;
  std::optional<ErrorBody> error;
  bool operator==(const One&) const = default;
};
struct Uploaded {
  std::vector<One> magnets;
  bool operator==(const Uploaded&) const = default;
};
struct AdMagnet {
  std::string filename;
  std::uint64_t size = 0;
  std::string status;
  std::int64_t statusCode = 0;
  std::uint64_t downloaded = 0;
  bool operator==(const AdMagnet&) const = default;
};
struct Magnets {
  std::vector<AdMagnet> magnets;  // a single object reads as a list of one
  bool operator==(const Magnets&) const = default;
};
struct AdNode {
  std::string n;
  std::uint64_t s = 0;
  std::optional<std::string> l;  // set for a file, none for a folder
  std::vector<AdNode> e;
  bool operator==(const AdNode&) const = default;
};
struct FilesOf {
  std::vector<AdNode> files;
  std::optional<ErrorBody> error;
  bool operator==(const FilesOf&) const = default;
};
struct Files {
  std::vector<FilesOf> magnets;
  bool operator==(const Files&) const = default;
};

// Each from the `data` member of an envelope.
[[nodiscard]] std::expected<Unlock, json::Error> read_unlock(const json::Value& data);
[[nodiscard]] std::expected<Delayed, json::Error> read_delayed(const json::Value& data);
[[nodiscard]] std::expected<Uploaded, json::Error> read_uploaded(const json::Value& data);
[[nodiscard]] std::expected<Magnets, json::Error> read_magnets(const json::Value& data);
[[nodiscard]] std::expected<Files, json::Error> read_files(const json::Value& data);
[[nodiscard]] std::expected<AdMagnet, json::Error> read_ad_magnet(const json::Value& value);

}  // namespace alldebrid

namespace realdebrid {

struct Added {
  std::string id;
  bool operator==(const Added&) const = default;
};
struct RdFile {
  std::string path;
  std::uint64_t bytes = 0;
  std::int64_t selected = 0;  // exactly 1: chosen
  bool operator==(const RdFile&) const = default;
};
struct RdInfo {
  std::string filename, status;
  double progress = 0;  // percent
  std::vector<RdFile> files;
  std::vector<std::string> links;
  bool operator==(const RdInfo&) const = default;
};
struct Unrestricted {
  std::optional<std::string> filename;
  std::int64_t filesize = 0;
  std::int64_t chunks = 0;
  std::optional<std::string> download;
  bool operator==(const Unrestricted&) const = default;
};
struct ErrorBody {
  std::string error;
  std::optional<std::int64_t> error_code;
  bool operator==(const ErrorBody&) const = default;
};
[[nodiscard]] std::expected<Added, json::Error> read_added(std::string_view body);
[[nodiscard]] std::expected<RdInfo, json::Error> read_info(std::string_view body);
[[nodiscard]] std::expected<Unrestricted, json::Error> read_unrestricted(std::string_view body);
[[nodiscard]] std::expected<ErrorBody, json::Error> read_error_body(std::string_view body);

}  // namespace realdebrid

namespace premiumize {

struct PmTransfer {
  std::string id, name, status;
  std::optional<double> progress;
  std::optional<std::string> message, folder_id, file_id;
  bool operator==(const PmTransfer&) const = default;
};
struct List {
  std::vector<PmTransfer> transfers;
  bool operator==(const List&) const = default;
};
struct PmItem {
  std::string name;
  std::uint64_t size = 0;
  std::string link, id, type;  // type "folder": a sub-folder
  bool operator==(const PmItem&) const = default;
};
struct Folder {
  std::vector<PmItem> content;
  bool operator==(const Folder&) const = default;
};
struct Created {
  json::Value id;  // a string or a number is usable
};
struct Entry {
  std::string path;
  std::int64_t size = 0;
  std::string link;
  bool operator==(const Entry&) const = default;
};
struct DirectDl {
  std::vector<Entry> content;
  bool operator==(const DirectDl&) const = default;
};
[[nodiscard]] std::expected<List, json::Error> read_list(std::string_view body);
[[nodiscard]] std::expected<Folder, json::Error> read_folder(std::string_view body);
[[nodiscard]] std::expected<PmItem, json::Error> read_item(std::string_view body);
[[nodiscard]] std::expected<Created, json::Error> read_created(std::string_view body);
[[nodiscard]] std::expected<DirectDl, json::Error> read_direct_dl(std::string_view body);
// Any one JSON value (the delete answer), not kept.
[[nodiscard]] std::expected<void, json::Error> read_any(std::string_view body);

}  // namespace premiumize
