#!/usr/bin/env python3
"""Lists every text the program looks up in its catalogues, read from the C++ sources.

    extract_texts.py [--root DIR] [--out FILE] [--unresolved]

Writes the translator's starting list in the catalogue format (i18n/catalogue_reader.h): one row
per text, "context<TAB>English source<TAB>" with the translation left empty; plural texts under
the context "@plural" as "one|other". The rows are sorted by context, then source text, and each
is preceded by a comment naming where the program uses it. With --unresolved, the lookups whose
text is not written where the lookup is (a variable, a table the rules below do not know) are
listed on standard error, so a new road to the catalogue does not go unnoticed.

The roads a text takes to a lookup are the CALLS below (a function and which of its arguments
are the context and the text) and the TABLES (named arrays or fields whose written texts are all
looked up later by a control or a list).
"""

from __future__ import annotations

import argparse
import os
import re
import sys
from dataclasses import dataclass, field

# Folders that hold no program text: tests, generated or fetched code, build trees.
SKIPPED_DIRS = {"tests", "third_party", "bench", "testing", ".git", "node_modules", "packaging", "scripts"}

# name -> (context, text argument, plural argument). Indices count from the end when negative, so
# `translate(lang, text)` and `translate(text)` both take their last argument. A context given as
# an int is the argument holding it.
@dataclass(frozen=True)
class Call:
    context: object  # str or int
    text: int
    plural: int | None = None


CALLS: dict[str, Call] = {
    "tr": Call("", -1),
    "translate": Call("", -1),
    "control_text": Call("", 0),
    "translate_in_context": Call(-2, -1),
    "translate_unit": Call("unit", -1),
    "tr_key_name": Call("key", 0),
    "translate_plural": Call("@plural", -2, -1),
    "tr_plural": Call("@plural", -2, -1),
    # controls that translate the English caption they are given
    "button_caption": Call("", 2),
    "button_translated": Call("", 2),
    "button_width": Call("", 1),
    "link": Call("", 3),
    "icon_button": Call("", 3),
}


@dataclass
class Token:
    kind: str  # "id", "str", "punct"
    value: str
    line: int


STRING_RE = re.compile(r'(?:u8|u|U|L)?"((?:[^"\\\n]|\\.)*)"')
RAW_RE = re.compile(r'(?:u8|u|U|L)?R"([^()\\ ]{0,16})\(')
ESCAPES = {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'", "r": "\r", "0": "\0", "a": "\a", "?": "?"}


def decode_literal(body: str) -> str:
    out = bytearray()
    i = 0
    raw = body.encode("utf-8")
    while i < len(raw):
        c = raw[i]
        if c != 0x5C:
            out.append(c)
            i += 1
            continue
        n = chr(raw[i + 1])
        if n == "x":
            j = i + 2
            while j < len(raw) and chr(raw[j]) in "0123456789abcdefABCDEF":
                j += 1
            out.append(int(raw[i + 2:j], 16) & 0xFF)
            i = j
        elif n in "01234567" and n != "0" or (n == "0" and i + 2 < len(raw) and chr(raw[i + 2]) in "01234567"):
            j = i + 1
            while j < len(raw) and j < i + 4 and chr(raw[j]) in "01234567":
                j += 1
            out.append(int(raw[i + 1:j], 8) & 0xFF)
            i = j
        elif n == "u" or n == "U":
            width = 4 if n == "u" else 8
            out += chr(int(raw[i + 2:i + 2 + width], 16)).encode("utf-8")
            i += 2 + width
        else:
            out += ESCAPES.get(n, n).encode("utf-8")
            i += 2
    return out.decode("utf-8", errors="replace")


def tokenize(text: str) -> list[Token]:
    tokens: list[Token] = []
    i, line, n = 0, 1, len(text)
    while i < n:
        c = text[i]
        if c == "\n":
            line += 1
            i += 1
        elif c.isspace():
            i += 1
        elif text.startswith("//", i):
            j = text.find("\n", i)
            i = n if j < 0 else j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            line += text.count("\n", i, j)
            i = j
        elif c == "#" and (not tokens or tokens[-1].line != line):
            # a preprocessor line (with its continuations)
            j = i
            while True:
                k = text.find("\n", j)
                if k < 0:
                    k = n
                    break
                if text[k - 1] != "\\":
                    break
                j = k + 1
            line += text.count("\n", i, k)
            i = k
        elif (m := RAW_RE.match(text, i)) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            end = text.find(")" + m.group(1) + '"', m.end())
            body = text[m.end():end]
            tokens.append(Token("str", body, line))
            line += body.count("\n")
            i = end + len(m.group(1)) + 2
        elif (m := STRING_RE.match(text, i)) and (c == '"' or not (i > 0 and (text[i - 1].isalnum() or text[i - 1] == "_"))):
            tokens.append(Token("str", decode_literal(m.group(1)), line))
            i = m.end()
            # a user-defined literal suffix (sv, s)
            while i < n and (text[i].isalnum() or text[i] == "_"):
                i += 1
        elif c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            tokens.append(Token("punct", "'c'", line))
            i = j + 1
        elif c.isalpha() or c == "_":
            j = i
            while j < n and (text[j].isalnum() or text[j] == "_"):
                j += 1
            tokens.append(Token("id", text[i:j], line))
            i = j
        elif c.isdigit():
            j = i
            while j < n and (text[j].isalnum() or text[j] in "._'"):
                j += 1
            tokens.append(Token("punct", "0", line))
            i = j
        else:
            if text.startswith("::", i) or text.startswith("->", i):
                tokens.append(Token("punct", text[i:i + 2], line))
                i += 2
            else:
                tokens.append(Token("punct", c, line))
                i += 1
    return tokens


OPEN = {"(": ")", "[": "]", "{": "}"}


def split_args(tokens: list[Token], start: int) -> tuple[list[list[Token]], int]:
    """The arguments of the call whose '(' is at `start`, and the index after its ')'."""
    args: list[list[Token]] = [[]]
    stack: list[str] = []
    i = start + 1
    while i < len(tokens):
        t = tokens[i]
        if t.kind == "punct" and t.value in OPEN:
            stack.append(OPEN[t.value])
        elif t.kind == "punct" and t.value in (")", "]", "}"):
            if not stack:
                return (args if args != [[]] else []), i + 1
            stack.pop()
        elif t.kind == "punct" and t.value == "," and not stack:
            args.append([])
            i += 1
            continue
        args[-1].append(t)
        i += 1
    return args, i


def literal_of(arg: list[Token]) -> str | None:
    """The text of an argument written as one literal (adjacent literals joined), else None."""
    toks = arg
    # std::string("..."), std::string_view{"..."}
    if len(toks) >= 4 and toks[0].kind == "id" and toks[0].value == "std" and toks[-1].value in (")", "}"):
        inner = [t for t in toks[4:-1]] if len(toks) > 4 and toks[1].value == "::" else []
        if inner and all(t.kind == "str" for t in inner):
            return "".join(t.value for t in inner)
    if toks and all(t.kind == "str" for t in toks):
        return "".join(t.value for t in toks)
    return None


@dataclass
class Found:
    rows: dict[tuple[str, str], set[str]] = field(default_factory=dict)
    unresolved: list[str] = field(default_factory=list)

    def add(self, context: str, source: str, where: str) -> None:
        if not source:
            return
        self.rows.setdefault((context, source), set()).add(where)


def constants_of(tokens: list[Token]) -> dict[str, list[str]]:
    """Named constants written with texts: `kName = "..."` and `kName[] = {"...", ...}` (every text
    of the initializer, nested braces included)."""
    out: dict[str, list[str]] = {}
    for i, t in enumerate(tokens):
        if t.kind != "id" or i + 1 >= len(tokens):
            continue
        j = i + 1
        if tokens[j].value == "[":
            while j < len(tokens) and tokens[j].value != "]":
                j += 1
            j += 1
        if j >= len(tokens) or tokens[j].value not in ("=", "{"):
            continue
        if tokens[j].value == "=":
            j += 1
        if j < len(tokens) and tokens[j].kind == "str":
            k = j
            while k < len(tokens) and tokens[k].kind == "str":
                k += 1
            if k < len(tokens) and tokens[k].value in (";", ","):
                out.setdefault(t.value, []).append("".join(x.value for x in tokens[j:k]))
            continue
        if j < len(tokens) and tokens[j].value == "{" and (tokens[i + 1].value == "[" or tokens[i + 1].value == "="):
            args, _ = split_args(tokens, j)
            texts = [x.value for a in args for x in a if x.kind == "str"]
            if texts:
                out.setdefault(t.value, []).extend(texts)
    return out


def named_constant(arg: list[Token]) -> str | None:
    """The constant an argument names: `kName`, `ns::kName`, `kName[i]`."""
    ids = [t for t in arg if t.kind == "id"]
    if not ids:
        return None
    if arg[0].kind == "id" and all(t.kind == "id" or t.value == "::" for t in arg):
        return arg[-1].value
    if "[" in [t.value for t in arg]:
        head = arg[:[t.value for t in arg].index("[")]
        if head and all(t.kind == "id" or t.value == "::" for t in head):
            return head[-1].value
    return None


def scan_calls(tokens: list[Token], path: str, found: Found, local: dict[str, list[str]] | None = None,
               shared: dict[str, list[str]] | None = None) -> None:
    for i, t in enumerate(tokens):
        if t.kind != "id" or t.value not in CALLS:
            continue
        if i + 1 >= len(tokens) or tokens[i + 1].value != "(":
            continue
        prev = tokens[i - 1] if i > 0 else None
        # a declaration or definition ("std::string_view tr(std::string_view text)") is no lookup
        if prev is not None and prev.kind == "id" and prev.value not in ("return", "co_return", "else", "case"):
            continue
        if prev is not None and prev.value in ("&", "*") and i > 1 and tokens[i - 2].kind == "id" and tokens[i - 2].value in ("const", "string", "string_view", "auto"):
            continue
        rule = CALLS[t.value]
        args, _ = split_args(tokens, i + 1)
        where = f"{path}:{t.line}"
        if not args:
            continue
        try:
            text_arg = args[rule.text]
        except IndexError:
            continue
        if isinstance(rule.context, int):
            try:
                context = literal_of(args[rule.context])
            except IndexError:
                continue
            if context is None:
                found.unresolved.append(f"{where}: {t.value}: context not written here")
                continue
        else:
            context = rule.context
        source = literal_of(text_arg)
        if source is None and rule.plural is None:
            name = named_constant(text_arg)
            texts = None
            if name is not None and local and name in local:
                texts = local[name]
            elif name is not None and shared and name in shared:
                texts = shared[name]
            if texts:
                for text in texts:
                    found.add(context, text, where)
                continue
        if rule.plural is not None:
            try:
                other = literal_of(args[rule.plural])
            except IndexError:
                continue
            if source is None or other is None:
                found.unresolved.append(f"{where}: {t.value}: forms not written here")
                continue
            found.add(context, source + "|" + other, where)
            continue
        if source is None:
            found.unresolved.append(f"{where}: {t.value}: text not written here")
            continue
        found.add(context, source, where)


def source_files(root: str):
    for base, dirs, files in os.walk(root):
        rel = os.path.relpath(base, root)
        dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build") and not d.startswith("."))
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                yield os.path.normpath(os.path.join(rel, name))


def escape_field(text: str) -> str:
    return text.replace("\\", "\\\\").replace("\n", "\\n").replace("\t", "\\t")


def extract(root: str) -> Found:
    found = Found()
    files: list[tuple[str, list[Token], dict[str, list[str]]]] = []
    shared: dict[str, list[str]] = {}
    for rel in source_files(root):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            tokens = tokenize(f.read())
        local = constants_of(tokens)
        files.append((rel, tokens, local))
        for name, texts in local.items():
            # a name given texts in two files is ambiguous unless both give the same
            if name in shared and shared[name] != texts:
                shared[name] = []
            else:
                shared[name] = texts
    for rel, tokens, local in files:
        scan_calls(tokens, rel, found, local, shared)
    return found


def write_list(found: Found, out) -> None:
    out.write("# The texts Zaro Download looks up, written by i18n/tools/extract_texts.py; do not edit.\n")
    out.write("# Each row: context TAB English source TAB translation (empty here). See i18n/catalogues/README.md.\n")
    for (context, source) in sorted(found.rows):
        where = sorted(found.rows[(context, source)])
        out.write("# " + ", ".join(where[:3]) + (" ..." if len(where) > 3 else "") + "\n")
        out.write(f"{escape_field(context)}\t{escape_field(source)}\t\n")


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--root", default=os.path.normpath(os.path.join(here, "..", "..")))
    parser.add_argument("--out", default="-")
    parser.add_argument("--unresolved", action="store_true")
    args = parser.parse_args()
    found = extract(args.root)
    if args.out == "-":
        write_list(found, sys.stdout)
    else:
        with open(args.out, "w", encoding="utf-8", newline="\n") as f:
            write_list(found, f)
    if args.unresolved:
        for line in found.unresolved:
            print(line, file=sys.stderr)
    print(f"extract_texts: {len(found.rows)} texts, {len(found.unresolved)} lookups of texts written elsewhere",
          file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main())
