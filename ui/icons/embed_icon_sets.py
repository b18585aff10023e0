#!/usr/bin/env python3
"""Writes a C++ source that holds the pictures of the built-in icon sets (any file type) as byte
arrays, from a folder laid out as <set>/<size>/<file>; the file is left alone when its text is the
same, so a rebuild does not recompile it.

    embed_icon_sets.py <folder> <file.cpp>
"""
import pathlib
import sys


def main() -> None:
    folder, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    pictures = sorted(p.relative_to(folder).as_posix() for p in folder.glob("*/*/*")
                      if p.is_file() and p.suffix in (".svg", ".png"))
    arrays, rows = [], []
    for index, path in enumerate(pictures):
        set_name, size, name = path.split("/")
        data = (folder / path).read_bytes()
        arrays.append(f"const std::uint8_t kPicture{index}[] = {{{''.join(f'0x{b:02x},' for b in data)}}};\n")
        rows.append(f'    {{"{set_name}", {size}, "{name}", {{kPicture{index}, {len(data)}}}}},\n')
    text = (f"// Generated from {folder} by embed_icon_sets.py; do not edit.\n"
            '#include "ui/icons/embedded_pictures.h"\n\nnamespace icons {\nnamespace {\n\n'
            f"{''.join(arrays)}\n}}  // namespace\n\n"
            "extern const EmbeddedSetPicture kIconSetPictures[];\n"
            f"const EmbeddedSetPicture kIconSetPictures[] = {{\n{''.join(rows)}}};\n"
            "extern const std::size_t kIconSetPictures_count;\n"
            f"const std::size_t kIconSetPictures_count = {len(pictures)};\n\n}}  // namespace icons\n")
    if not output.exists() or output.read_text() != text:
        output.write_text(text)


if __name__ == "__main__":
    main()
