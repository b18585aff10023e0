#pragma once
// The request records of the remote API and how bodies and query strings become them. A refusal
// is the finished answer (415, 413, 400 or 422 in plain text, as HTTP frameworks word them).

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "remote/http_message.h"

namespace remote {

struct AddBody {
  std::string url;
  std::optional<std::string> category;
  std::optional<std::string> queue;
  bool start = false;
};
struct ActBody {
  std::string action;
  std::vector<std::uint64_t> ids;
};
struct QueueBody {
  std::string name;
  bool start = false;
};
struct PairBody {
  std::string code;
  std::string name;
};
struct TorrentQuery {
  std::optional<std::string> category;
  std::optional<std::string> queue;
  bool start = false;
};
struct TextsQuery {
  std::string lang;
};

template <class T>
using Read = std::expected<T, Response>;

// Content type, size, JSON form, then the record (an object, or an array in field order).
Read<AddBody> read_add_body(const Request& request);
Read<ActBody> read_act_body(const Request& request);
Read<QueueBody> read_queue_body(const Request& request);
Read<PairBody> read_pair_body(const Request& request);
Read<TorrentQuery> read_torrent_query(std::string_view query);
Read<TextsQuery> read_texts_query(std::string_view query);

}  // namespace remote
