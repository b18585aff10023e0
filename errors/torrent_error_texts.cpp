/*
 * Words a torrent's failure by its kind: four kinds have a template to translate, and the rest
 * show the error's own message unchanged.
 */
#include "errors/error_texts.h"

#include "errors/internal/fill.h"

namespace errors {

using internal::fill;
using internal::ltr;

std::string torrent_error_text(const torrent::TorrentError& error) {
  using Kind = torrent::TorrentError::Kind;
  switch (error.kind) {
    case Kind::NotTorrent:
      return fill("this is not a magnet link or a .torrent file");
    case Kind::UnsafeName:
      // The path comes from the torrent, so it is kept left to right as one piece.
      return fill("this torrent has a file name that isn't safe to write, so it wasn't added: {name}",
                  {{"name", ltr(error.path)}});
    case Kind::NoFileList:
      return fill("no peer sent the torrent's file list in time");
    case Kind::NotInList:
      return fill("this torrent is not in the list");
    case Kind::Other:  // the torrent engine's own text, as it gave it
      break;
  }
  return error.message;
}

}  // namespace errors
