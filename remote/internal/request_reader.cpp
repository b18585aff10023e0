/*
 * Turns raw connection bytes into Request objects by running http_parser with callbacks that fill
 * an Impl. feed() drives the callbacks; they gather target, headers and body, and pause the parser
 * once the request is whole or its body is refused. The caller feeds until ready(), then calls
 * take(), which hands the request out and unpauses the parser for the next one. After a parse
 * error no more bytes are used.
 */
#include "remote/internal/request_reader.h"

#include <http_parser.h>

#include <climits>

#include "core/ascii.h"
#include "remote/router.h"

namespace remote {

struct RequestReader::Impl {
  http_parser parser{};
  http_parser_settings settings{};
  Request request;
  std::string field;
  // True once the current header's value has begun. Names and values may arrive in pieces, so this
  // tells a continued name from a new header: "Ho", "st", then "a", "b" gives host: ab.
  bool in_value = false;
  bool head = false;
  bool complete = false;
  bool expect_continue = false;
  std::size_t limit = kJsonBodyLimit;

  static Impl& of(http_parser* p) { return *static_cast<Impl*>(p->data); }

  void reset() {
    request = Request{};
    field.clear();
    in_value = false;
    head = false;
    complete = false;
    expect_continue = false;
  }
};

RequestReader::RequestReader() : impl_(std::make_unique<Impl>()) {
  http_parser_init(&impl_->parser, HTTP_REQUEST);
  // The callbacks are plain function pointers without captures and reach their state through data;
  // Impl lives on the heap, so the address stays valid.
  impl_->parser.data = impl_.get();
  auto& s = impl_->settings;
  http_parser_settings_init(&s);
  s.on_url = [](http_parser* p, const char* at, std::size_t n) {
    Impl::of(p).request.target.append(at, n);
    return 0;
  };
  s.on_header_field = [](http_parser* p, const char* at, std::size_t n) {
    auto& self = Impl::of(p);
    if (self.in_value) {
      self.field.clear();
      self.in_value = false;
    }
    self.field.append(at, n);
    return 0;
  };
  s.on_header_value = [](http_parser* p, const char* at, std::size_t n) {
    auto& self = Impl::of(p);
    if (!self.in_value) {
      self.request.headers.emplace_back(ascii::lower(self.field), std::string());
      self.in_value = true;
    }
    self.request.headers.back().second.append(at, n);
    return 0;
  };
  s.on_headers_complete = [](http_parser* p) {
    auto& self = Impl::of(p);
    self.head = true;
    self.request.method = http_method_str(static_cast<http_method>(p->method));
    self.limit = body_limit(self.request.path());
    for (const auto& [name, value] : self.request.headers)
      if (name == "expect" && ascii::iequals(ascii::trim(value), "100-continue")) self.expect_continue = true;
    // ULLONG_MAX is the parser's mark for no Content-Length; such a body is measured in on_body
    // instead.
    if (p->content_length != ULLONG_MAX && p->content_length > self.limit) {
      // Said in advance: answer from the head and close.
      self.request.body_too_large = true;
      self.complete = true;
      http_parser_pause(p, 1);
    }
    return 0;
  };
  s.on_body = [](http_parser* p, const char* at, std::size_t n) {
    auto& self = Impl::of(p);
    // With a limit of 100 and 90 bytes kept, a piece of 10 still fits and one of 11 drops the
    // whole body.
    if (self.request.body.size() + n > self.limit) {
      self.request.body_too_large = true;
      self.request.body.clear();
      self.complete = true;
      http_parser_pause(p, 1);
      return 0;
    }
    self.request.body.append(at, n);
    return 0;
  };
  s.on_message_complete = [](http_parser* p) {
    auto& self = Impl::of(p);
    self.complete = true;
    // The pause makes http_parser_execute return, so the bytes of a pipelined request are left to
    // the caller.
    http_parser_pause(p, 1);
    return 0;
  };
}

RequestReader::~RequestReader() = default;

std::size_t RequestReader::feed(std::string_view data) {
  if (impl_->complete || failed()) return 0;
  const auto used = http_parser_execute(&impl_->parser, &impl_->settings, data.data(), data.size());
  return used;
}

void RequestReader::finish() {
  if (impl_->complete || failed()) return;
  // Length zero is the parser's end-of-stream signal; in the middle of a head it sets an error,
  // and failed() turns true.
  http_parser_execute(&impl_->parser, &impl_->settings, nullptr, 0);
}

bool RequestReader::ready() const { return impl_->complete; }
bool RequestReader::head_done() const { return impl_->head; }
bool RequestReader::wants_continue() const { return impl_->expect_continue && !impl_->complete; }

bool RequestReader::failed() const {
  const auto err = HTTP_PARSER_ERRNO(&impl_->parser);
  // HPE_PAUSED is how the callbacks stop the parser, not an error.
  return err != HPE_OK && err != HPE_PAUSED;
}

bool RequestReader::head_too_large() const { return HTTP_PARSER_ERRNO(&impl_->parser) == HPE_HEADER_OVERFLOW; }

Request RequestReader::take(bool& keep_alive) {
  // Must come before reset(), which clears body_too_large. After a refused body the rest of it may
  // still be in the stream, so the connection cannot carry another request.
  keep_alive = !impl_->request.body_too_large && http_should_keep_alive(&impl_->parser) != 0;
  Request out = std::move(impl_->request);
  impl_->reset();
  http_parser_pause(&impl_->parser, 0);
  return out;
}

}  // namespace remote
