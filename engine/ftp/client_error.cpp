/*
 * Builds FTP client failures, each helper setting just the fields its kind uses and leaving the
 * rest at their defaults, and turns a failure into display text.
 */
#include "engine/ftp/client_error.h"

namespace ftp {

ClientError io_error(std::error_code code, std::string text) {
  return ClientError{.kind = ClientError::Kind::Io, .io = code, .text = std::move(text)};
}

ClientError tls_error(std::string text) { return ClientError{.kind = ClientError::Kind::Tls, .text = std::move(text)}; }

ClientError reply_failure(std::uint32_t code, std::string text) {
  return ClientError{.kind = ClientError::Kind::Reply, .code = code, .text = std::move(text)};
}

ClientError malformed(std::string text) {
  return ClientError{.kind = ClientError::Kind::Malformed, .text = std::move(text)};
}

// Only an Io error without text falls back, to its code's message.
std::string display_client_error(const ClientError& error) {
  if (error.kind == ClientError::Kind::Io && error.text.empty()) return error.io.message();
  return error.text;
}

}  // namespace ftp
