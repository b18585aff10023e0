#!/usr/bin/env python3
"""Writes the C++ source that holds the phone page's files as byte arrays."""
import sys

TYPES = {
    '/': 'text/html; charset=utf-8',
    '/app.js': 'text/javascript; charset=utf-8',
    '/app.css': 'text/css; charset=utf-8',
    '/icon.png': 'image/png',
    '/manifest.webmanifest': 'application/manifest+json',
}
out_path, *pairs = sys.argv[1:]
files = [(pairs[i], TYPES[pairs[i]], pairs[i + 1]) for i in range(0, len(pairs), 2)]
lines = ['// Generated from remote/page/ by remote/page/embed.py; do not edit.',
         '#include "remote/page_files.h"', '', 'namespace remote {', '', 'namespace {', '']
for n, (route, ctype, src) in enumerate(files):
    data = open(src, 'rb').read()
    body = ','.join(str(b) for b in data)
    lines.append(f'constexpr unsigned char kFile{n}[] = {{{body}}};')
lines += ['', '}  // namespace', '', 'PageFile page_file(std::string_view path) {']
for n, (route, ctype, src) in enumerate(files):
    lines.append(f'  if (path == "{route}") return {{std::string_view(reinterpret_cast<const char*>(kFile{n}), sizeof kFile{n}), "{ctype}"}};')
lines += ['  return {};', '}', '', '}  // namespace remote', '']
open(out_path, 'w').write('\n'.join(lines))
