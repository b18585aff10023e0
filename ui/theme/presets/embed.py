#!/usr/bin/env python3
"""Writes the C++ source that holds the built-in themes' files as texts, in the order given.

  embed.py <output.cpp> <key>=<file.toml> ...
"""
import os
import sys


def literal(data):
    """The bytes as C++ string literal lines, one per line of the file."""
    out, line = [], []
    for b in data:
        c = chr(b)
        if c in '"\\':
            line.append('\\' + c)
        elif c == '\n':
            line.append('\\n')
        elif b < 0x20 or b > 0x7e:
            line.append('\\%03o' % b)
        else:
            line.append(c)
        if c == '\n':
            out.append('"' + ''.join(line) + '"')
            line = []
    if line:
        out.append('"' + ''.join(line) + '"')
    return '\n'.join(out) if out else '""'


out_path, *pairs = sys.argv[1:]
presets = [pair.split('=', 1) for pair in pairs]
lines = ['// Generated from ui/theme/presets/ by ui/theme/presets/embed.py; do not edit.',
         '#include "ui/theme/preset_texts.h"', '', 'namespace themefile {', '', 'namespace {', '']
for n, (key, path) in enumerate(presets):
    data = open(path, 'rb').read()
    lines.append(f'constexpr std::string_view kPresetFile{n}{{')
    lines.append(literal(data) + ',')
    lines.append(f'{len(data)}}};')
    lines.append('')
lines.append('constexpr PresetText kPresetFiles[] = {')
for n, (key, path) in enumerate(presets):
    lines.append(f'    {{"{key}", kPresetFile{n}}},')
lines += ['};', '', '}  // namespace', '',
          'std::span<const PresetText> preset_texts() { return kPresetFiles; }', '',
          '}  // namespace themefile', '']
text = '\n'.join(lines)
# Written only when it changes, so that a touched theme file rebuilds one unit.
if not os.path.exists(out_path) or open(out_path, encoding='utf-8').read() != text:
    open(out_path, 'w', encoding='utf-8').write(text)
