/*
 * Hands the archive to the extraction library with a size limit and turns a failure into one line
 * of text, which fetch_symbols passes on to its caller.
 */
#include "crash/symbols_unpack.h"

#include "extract/extract.h"

namespace crash::symbols {
namespace {

std::string describe(const extract::ExtractError& error) {
  switch (error.kind) {
    case extract::ErrorKind::damaged:
      return "the symbols archive is damaged: " + error.detail;
    case extract::ErrorKind::io:
      return error.detail + ": " + error.code.message();
    // No password is given to the extraction here, so both kinds come down to the same thing for
    // the reader.
    case extract::ErrorKind::needs_password:
    case extract::ErrorKind::wrong_password:
      return "the symbols archive is encrypted";
    case extract::ErrorKind::too_large:
      return "the symbols archive unpacks to more than " + std::to_string(error.limit) + " bytes";
    case extract::ErrorKind::not_archive:
      return "the symbols archive is not a zip archive";
    // Kinds without a text of their own still give their name, so a failure is not reported as an
    // empty text.
    default:
      return "the symbols archive could not be unpacked (" + std::string(extract::kind_name(error.kind)) + ")";
  }
}

}  // namespace

std::expected<void, std::string> unpack_symbols_zip(const std::filesystem::path& archive,
                                                    const std::filesystem::path& destination) {
  const extract::ExtractOptions options{
      .destination = destination,
      .limit = kMaxUnpackedBytes,
      .subfolder = 2,  // straight into the version folder
  };
  auto done = extract::lib::extract(archive, options);
  if (!done) return std::unexpected(describe(done.error()));
  return {};
}

}  // namespace crash::symbols
