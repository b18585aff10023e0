#pragma once
// Incremental reading of HTTP/1.1 requests from a byte stream with the http-parser library: one
// request at a time (pipelined bytes wait for the next), bodies beyond the route's limit not kept.

#include <cstddef>
#include <memory>
#include <string_view>

#include "remote/http_message.h"

namespace remote {

class RequestReader {
 public:
  RequestReader();
  ~RequestReader();
  RequestReader(const RequestReader&) = delete;
  RequestReader& operator=(const RequestReader&) = delete;

  // Reads from `data`; returns how many bytes were used. Stops after one whole request, after the
  // head of a request whose body is too large, or at an error.
  std::size_t feed(std::string_view data);
  // The stream ended: a request whose end is marked by it completes.
  void finish();

  [[nodiscard]] bool ready() const;         // a request is complete (see take)
  [[nodiscard]] bool head_done() const;     // the head of the current request is read
  [[nodiscard]] bool wants_continue() const;  // the head asked for "100 Continue"
  [[nodiscard]] bool failed() const;
  [[nodiscard]] bool head_too_large() const;
  // The request and whether the connection may carry another one after it.
  Request take(bool& keep_alive);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace remote
