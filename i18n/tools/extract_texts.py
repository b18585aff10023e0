#!/usr/bin/env python3
"""Lists every text the program looks up in its catalogues, read from the C++ sources.

    extract_texts.py [--root DIR] [--out FILE] [--unresolved]

Writes the translator's starting list in the catalogue format (i18n/catalogue_reader.h): one row
per text, "context<TAB>English source<TAB>" with the translation left empty; plural texts under
the context "@plural" as "one|other". The rows are sorted by context, then source text, and each
is preceded by a comment naming where the program uses it. With --unresolved, the lookups whose
text is not written where the lookup is (a variable, a table the rules below do not know) are
listed on standard error, so a new road to the catalogue does not go unnoticed.

The lookups are the CALLS below (a function and which of its arguments are the context and the
text). A function that hands one of its parameters on to a lookup becomes a road of its own, and
its callers are read in the next pass, until no new road turns up; the texts of a road's calls are
read where they are written: literals (and each branch of a conditional), named constants and
tables, struct fields (by the field's place in the struct's initializers), tables handed to a
control (tab sheets, button rows, menu bars), tables filled with push_back, and the texts a
function returns.
"""

from __future__ import annotations

import argparse
import os
import re
import sys
from dataclasses import dataclass, field

# Folders that hold no program text: tests, generated or fetched code, build trees.
SKIPPED_DIRS = {"tests", "third_party", "bench", "testing", ".git", "node_modules", "packaging", "scripts"}

# A road to the catalogue: which arguments of a call are the context and the text (and the plural
# form). Indices count from the end when negative, so `translate(lang, text)` and `translate(text)`
# both take their last argument. A context given as an int is the argument holding it.
@dataclass(frozen=True)
class Call:
    context: object  # str or int
    text: int
    plural: int | None = None
    least: int = 0  # the arguments a call of this road gives
    most: int = 99
    scope: str | None = None  # the only file (or, ending in "/", folder) whose calls take this road
    container: bool = False  # the argument holds texts: a list or table of them
    place: int | None = None  # where each element of such a table holds its text (None: anywhere)
    field: str | None = None  # the name of that place, for designated initializers


CALLS: dict[str, list[Call]] = {
    "tr": [Call("", -1, None, 1, 1)],
    "translate": [Call("", -1, None, 1, 2)],
    "translate_in_context": [Call(-2, -1, None, 3, 3)],
    "translate_unit": [Call("unit", -1, None, 4, 4)],
    "tr_key_name": [Call("key", 0, None, 1, 1)],
    "translate_plural": [Call("@plural", -2, -1, 4, 4)],
    # The update window's buttons: the captions it lists are looked up where it draws them.
    "button_list": [Call("", 0, None, 2, 2), Call("", 1, None, 2, 2)],
    # The error table's sentences: each English template goes through the wording in use, which
    # translates it (errors/error_wording.h).
    "fill": [Call("", 0, None, 1, 2, "errors/")],
    # A file picker's filter: its name is looked up where the picker opens (windows/main/app_pickers.cpp).
    "picker_filter": [Call("", 0, None, 2, 2, "app/actions/")],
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

_ID_PLACES: dict[int, dict[str, list[int]]] = {}


def id_places(tokens: list[Token]) -> dict[str, list[int]]:
    """Where each identifier stands in `tokens`, in order (made once per file's tokens, which live
    for the whole run)."""
    places = _ID_PLACES.get(id(tokens))
    if places is None:
        places = {}
        for i, t in enumerate(tokens):
            if t.kind == "id":
                places.setdefault(t.value, []).append(i)
        _ID_PLACES[id(tokens)] = places
    return places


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
                if len(args) > 1 and not args[-1]:
                    args.pop()  # a trailing comma: {"a", "b",}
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


def literals_of(arg: list[Token]) -> list[str] | None:
    """The texts an argument may be: one literal, or each branch of `cond ? "a" : "b"` (nested
    conditions too) when every branch is a literal."""
    one = literal_of(arg)
    if one is not None:
        return [one]
    parts = branches(arg)
    if len(parts) > 1:
        texts: list[str] = []
        for part in parts:
            found = literals_of(part)
            if found is None:
                return None
            texts += found
        return texts
    if len(arg) >= 3 and arg[0].value == "(" and arg[-1].value == ")":
        return literals_of(arg[1:-1])
    return None


@dataclass
class Found:
    rows: dict[tuple[str, str], set[str]] = field(default_factory=dict)
    unresolved: list[str] = field(default_factory=list)

    def add(self, context: str, source: str, where: str) -> None:
        if not source:
            return
        self.rows.setdefault((context, source), set()).add(where)


def constants_of(tokens: list[Token]) -> dict[str, list[list[str | None]]]:
    """Named constants written with texts: `kName = "..."` and `kName[] = {"...", ...}` or
    `kName{{...}}`: for each element of the initializer, its texts by place (None where a place is
    no text); a single text is one element of one place."""
    out: dict[str, list[list[str | None]]] = {}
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
                out.setdefault(t.value, []).append(["".join(x.value for x in tokens[j:k])])
            continue
        if tokens[j - 1].value == "=" and tokens[i + 1].value == "=" and tokens[j].value != "{":
            # name = cond ? "a" : "b";
            k = j
            while k < len(tokens) and k < j + 40 and tokens[k].value not in (";", "{", "}"):
                k += 1
            if k < len(tokens) and tokens[k].value == ";" and any(x.value == "?" for x in tokens[j:k]):
                texts = literals_of(tokens[j:k])
                if texts:
                    out.setdefault(t.value, []).extend([[x] for x in texts])
            continue
        if j < len(tokens) and tokens[j].value == "{" and (
                tokens[i + 1].value in ("[", "=") or re.match(r"k[A-Z]", t.value)):
            elements, _ = split_args(tokens, j)
            # std::array<...> kName{{ ... }}: the outer braces hold one list
            if len(elements) == 1 and elements[0] and elements[0][0].value == "{" and elements[0][-1].value == "}":
                inner, _ = split_args(elements[0], 0)
                if len(inner) > 1 or (inner and inner[0] and inner[0][0].value == "{"):
                    elements = inner
            groups: list[list[str | None]] = []
            for element in elements:
                if element and element[0].value == "{" and element[-1].value == "}":
                    places, _ = split_args(element, 0)
                    groups.append([literal_of(p) for p in places])
                else:
                    groups.append([literal_of(element)])
            if any(x is not None for g in groups for x in g):
                out.setdefault(t.value, []).extend(groups)
    return out


def constant_texts(groups: list[list[str | None]], place: int | None) -> list[str]:
    if place is None:
        return [x for g in groups for x in g if x is not None]
    return [g[place] for g in groups if place < len(g) and g[place] is not None]


def named_constant(arg: list[Token]) -> tuple[str, int | None] | None:
    """The constant an argument names, and the place it reads of each element: `kName`,
    `ns::kName`, `kName[i]`, `kName[i].first` / `.second`."""
    if arg and arg[0].kind == "id" and all(t.kind == "id" or t.value == "::" for t in arg):
        return arg[-1].value, None
    values = [t.value for t in arg]
    if "[" in values:
        head = arg[:values.index("[")]
        if head and all(t.kind == "id" or t.value == "::" for t in head):
            _, close = split_args(arg, values.index("["))
            tail = values[close:]
            if not tail:
                return head[-1].value, None
            if tail == [".", "first"]:
                return head[-1].value, 0
            if tail == [".", "second"]:
                return head[-1].value, 1
            if len(tail) == 2 and tail[0] in (".", "->"):
                return head[-1].value, None  # a field of a table of texts: its texts
    return None


def enclosing_parameter(tokens: list[Token], at: int, name: str) -> tuple[str, int, int, int] | None:
    """When `name` is a parameter of a function (or a named lambda) around token `at`: the function's
    name, the parameter's index and the least and most arguments a call gives."""
    depth = 0
    i = at
    while i > 0:
        i -= 1
        v = tokens[i].value if tokens[i].kind == "punct" else None
        if v == "}":
            depth += 1
        elif v == "{":
            if depth:
                depth -= 1
                continue
            # an unmatched '{': is it a function body? Look back for ") ... {"
            j = i - 1
            while j > 0 and tokens[j].kind == "id" and tokens[j].value in ("const", "noexcept", "override", "mutable", "final"):
                j -= 1
            if j > 0 and tokens[j].kind == "id":
                # a trailing return type "-> T"
                k = j
                while k > 0 and (tokens[k].kind == "id" or tokens[k].value in ("::", "<", ">", "&", "*")):
                    k -= 1
                if tokens[k].value == "->":
                    j = k - 1
            if tokens[j].value != ")":
                continue
            # match the '('
            d, k = 0, j
            while k > 0:
                if tokens[k].value == ")":
                    d += 1
                elif tokens[k].value == "(":
                    d -= 1
                    if d == 0:
                        break
                k -= 1
            params, _ = split_args(tokens, k)
            fn = tokens[k - 1] if k > 0 else None
            if fn is None:
                continue
            if fn.value == "]":
                m = k - 1
                while m > 0 and tokens[m].value != "[":
                    m -= 1
                if m >= 2 and tokens[m - 1].value == "=" and tokens[m - 2].kind == "id":
                    fname = tokens[m - 2].value
                else:
                    continue
            elif fn.kind == "id" and fn.value not in ("if", "for", "while", "switch", "catch", "return"):
                fname = fn.value
            else:
                continue
            least, found_at = 0, None
            for index, param in enumerate(params):
                head = param
                if any(t.value == "=" for t in param):
                    head = param[:[t.value for t in param].index("=")]
                else:
                    least = index + 1
                ids = [t for t in head if t.kind == "id"]
                if ids and ids[-1].value == name and len(ids) > 1 and found_at is None:
                    found_at = index
            if found_at is not None:
                # defaults may sit on the declaration elsewhere: a call gives at least the text
                return fname, found_at, found_at + 1, len(params)
            continue
    return None


def bare_identifier(arg: list[Token]) -> str | None:
    if len(arg) == 1 and arg[0].kind == "id":
        return arg[0].value
    # std::string(name), std::string_view(name)
    if len(arg) == 6 and arg[0].value == "std" and arg[3].value == "(" and arg[4].kind == "id":
        return arg[4].value
    return None


def resolve_index(index: int, count: int) -> int:
    return index if index >= 0 else count + index


def member_field(arg: list[Token]) -> str | None:
    """The field an argument reads: `row.label`, `t->caption`, `std::string(b.caption)`."""
    toks = arg
    if len(toks) >= 6 and toks[0].value == "std" and toks[3].value == "(" and toks[-1].value == ")":
        toks = toks[4:-1]
    if len(toks) >= 3 and toks[-1].kind == "id" and toks[-2].value in (".", "->"):
        if all(t.kind == "id" or t.value in (".", "->", "[", "]", "0", "::") for t in toks):
            return toks[-1].value
    return None


class Fields:
    """Texts written for a struct field: `.field = "..."` (designated or assigned), and the field's
    place in brace initializers of the structs that have it (`{263, "Move up", ...}`), read in the
    folder of the lookup."""

    def __init__(self, files: list[tuple[str, list[Token], dict[str, list[str]]]]):
        self.files = files
        self.members: dict[str, list[str]] = {}  # struct -> its data members in order
        for _, tokens, _ in files:
            self._read_structs(tokens)
        self.cache: dict[tuple[str, str], list[str]] = {}

    def _read_structs(self, tokens: list[Token]) -> None:
        for i, t in enumerate(tokens):
            if t.kind != "id" or t.value not in ("struct", "class") or i + 2 >= len(tokens):
                continue
            name = tokens[i + 1]
            j = i + 2
            while j < len(tokens) and tokens[j].value not in ("{", ";", "(", ")", "="):
                j += 1
            if name.kind != "id" or j >= len(tokens) or tokens[j].value != "{":
                continue
            members: list[str] = []
            # the body split on ';' at depth 0
            decl: list[Token] = []
            depth = 0
            k = j + 1
            while k < len(tokens):
                v = tokens[k].value if tokens[k].kind == "punct" else None
                if v in ("{", "(", "["):
                    depth += 1
                elif v in ("}", ")", "]"):
                    if depth == 0:
                        break
                    depth -= 1
                if depth == 0 and v == ";":
                    members.extend(self._declared(decl))
                    decl = []
                elif depth == 0 and v == "}" :
                    pass
                else:
                    decl.append(tokens[k])
                k += 1
            if members:
                self.members.setdefault(name.value, members)

    @staticmethod
    def _declared(decl: list[Token]) -> list[str]:
        if not decl or decl[0].kind != "id":
            return []
        if decl[0].value in ("static", "using", "friend", "enum", "struct", "class", "typedef", "template",
                             "public", "private", "protected", "constexpr", "virtual", "explicit", "operator"):
            return []
        # a function declaration or a method body: "(" at the top level before any "="
        names: list[str] = []
        depth = angle = 0
        last_id = None
        in_init = False
        for t in decl:
            v = t.value if t.kind == "punct" else None
            if v == "(" and depth == 0 and angle == 0 and not in_init:
                return []
            if v in ("(", "{", "["):
                depth += 1
            elif v in (")", "}", "]"):
                depth -= 1
            elif v == "<" and depth == 0:
                angle += 1
            elif v == ">" and depth == 0 and angle:
                angle -= 1
            elif v == ":" and depth == 0:
                in_init = True  # a bit field width
            elif v == "=" and depth == 0:
                in_init = True
            elif v == "," and depth == 0 and angle == 0:
                if last_id:
                    names.append(last_id)
                last_id, in_init = None, False
                continue
            if t.kind == "id" and depth == 0 and angle == 0 and not in_init:
                last_id = t.value
            if v == "{" and depth == 1 and not in_init and last_id:
                in_init = True  # "std::string caption{...}"
        if last_id:
            names.append(last_id)
        return names

    def texts(self, field: str, folder: str) -> list[str]:
        key = (field, folder)
        if key in self.cache:
            return self.cache[key]
        places = {s: m.index(field) for s, m in self.members.items() if field in m}
        out: list[str] = []
        for rel, tokens, _ in self.files:
            if os.path.dirname(rel) != folder:
                continue
            for i, t in enumerate(tokens):
                # .field = "text"
                if (t.value == field and t.kind == "id" and i > 0 and tokens[i - 1].value == "." and
                        i + 2 < len(tokens) and tokens[i + 1].value == "=" and tokens[i + 2].kind == "str"):
                    out.append(tokens[i + 2].value)
                if t.kind == "id" and t.value in places and not (i > 0 and tokens[i - 1].value in ("struct", "class")):
                    out.extend(self._initialized(tokens, i, len(self.members[t.value]), places[t.value]))
        self.cache[key] = out
        return out

    def typed_texts(self, type_name: str, field: str) -> list[str]:
        """The texts written for `field` wherever a `type_name` is initialized or assigned to."""
        key = (field, "@" + type_name)
        if key in self.cache:
            return self.cache[key]
        members = self.members.get(type_name, [])
        out: list[str] = []
        if field in members:
            place = members.index(field)
            for _, tokens, local in self.files:
                for i in id_places(tokens).get(type_name, ()):
                    if not (i > 0 and tokens[i - 1].value in ("struct", "class")):
                        out.extend(self._initialized(tokens, i, len(members), place, field, local))
                        out.extend(self._returned(tokens, i, len(members), place, local))
        self.cache[key] = out
        return out

    def _returned(self, tokens: list[Token], at: int, count: int, index: int, local) -> list[str]:
        """The texts at `index` of the braced lists a function returning the struct at `at` returns:
        `T name(...) { ... return {"a", "b"}; }`."""
        if not (at + 2 < len(tokens) and tokens[at + 1].kind == "id" and tokens[at + 2].value == "("):
            return []
        _, close = split_args(tokens, at + 2)
        while close < len(tokens) and tokens[close].kind == "id" and tokens[close].value in ("const", "noexcept"):
            close += 1
        if close >= len(tokens) or tokens[close].value != "{":
            return []
        _, end = split_args(tokens, close)
        out: list[str] = []
        for k in range(close, end - 1):
            if tokens[k].value == "return" and tokens[k + 1].value == "{":
                places, _ = split_args(tokens, k + 1)
                if len(places) <= count and index < len(places):
                    out.extend(self._place_texts(places[index], local))
        return out

    def _place_texts(self, place: list[Token], local) -> list[str]:
        """One written value of a field: a text, a choice of texts, or a named table's element."""
        if (texts := literals_of(place)) is not None:
            return texts
        named = named_constant(place)
        if named and local and named[0] in local:
            return constant_texts(local[named[0]], named[1])
        return []

    def _initialized(self, tokens: list[Token], at: int, count: int, index: int, field: str | None = None,
                     local=None) -> list[str]:
        """The texts at `index` of the brace initializers of the declaration whose type names the
        struct at `at`: `S x{...}`, `S k[] = {{...}, ...}`, `std::vector<S> v{{...}}`, `S{...}`."""
        if at > 1 and tokens[at - 1].value == "<" and tokens[at - 2].value not in ("array", "vector", "span", "initializer_list"):
            return []  # Field<S>, std::optional<S>: no table of S
        j = at + 1
        many = False
        while j < len(tokens) and tokens[j].value not in ("{", ";", "(", ")", "}", "="):
            if tokens[j].value in ("[", ">", ","):
                many = True
            j += 1
        if j < len(tokens) and tokens[j].value == "=":
            j += 1
        if j >= len(tokens) or tokens[j].value != "{":
            return []
        groups, _ = split_args(tokens, j)
        def is_group(a):
            return len(a) >= 2 and a[0].value == "{" and a[-1].value == "}"
        # std::array<S, N> x{{...}}: one more level of braces
        while many and len(groups) == 1 and is_group(groups[0]):
            inner, _ = split_args(groups[0], 0)
            if not all(is_group(g) for g in inner):
                break
            groups = inner
        inits = [split_args(g, 0)[0] for g in groups if is_group(g)] if many else [groups]
        out = []
        for init in inits:
            if len(init) > count or index >= len(init):
                continue
            if any(x.value == "." for x in init[0][:1]):
                # designated: read above in the folder, here by the field's name
                for part in init:
                    if field and len(part) > 3 and part[0].value == "." and part[1].value == field and part[2].value == "=":
                        if (texts := literals_of(part[3:])) is not None:
                            out.extend(texts)
                continue
            out.extend(self._place_texts(init[index], local))
        return out


def unwrapped(value: list[Token]) -> list[Token]:
    """`x` of `std::move(x)`, `std::string(x)`, `std::string_view(x)`."""
    while (len(value) >= 5 and value[0].value == "std" and value[1].value == "::" and value[3].value == "("
           and value[-1].value == ")" and split_args(value, 3)[1] == len(value)):
        value = value[4:-1]
    return value


def branches(value: list[Token]) -> list[list[Token]]:
    """The values a `cond ? a : b` may give (nested conditions too); the value itself otherwise."""
    depth, question = 0, None
    for k, t in enumerate(value):
        if t.kind == "punct" and t.value in ("(", "[", "{"):
            depth += 1
        elif t.kind == "punct" and t.value in (")", "]", "}"):
            depth -= 1
        elif depth == 0 and t.value == "?" and question is None:
            question = k
        elif depth == 0 and t.value == ":" and question is not None:
            return branches(value[question + 1:k]) + branches(value[k + 1:])
    return [value]


class Stores:
    """The values the program writes into a field of a struct, in the files that name the struct:
    `.f = v` in braced initializers, `x.f = v` and the default of a declaration (`std::string_view
    f = "..."`, a member's or a parameter's). Read for a looked-up field of a known struct when its
    own folder writes no text for it: a text chosen in one place and carried in a struct to where
    it is shown (a download's origin, chosen by the code that adds it, shown in its log). A value
    that is a parameter of the function around makes that function a road; one read from another
    field follows that field."""

    def __init__(self, files):
        self.files = files
        self.cache: dict[tuple[str, str], list[tuple[str, list[Token], int, list[Token]]]] = {}

    def values(self, field: str, type_name: str) -> list[tuple[str, list[Token], int, list[Token]]]:
        """The values written into `field` in the files that name the struct `type_name`."""
        if (field, type_name) not in self.cache:
            out = []
            for rel, tokens, _ in self.files:
                places = id_places(tokens)
                if type_name not in places:
                    continue
                for i in places.get(field, ()):
                    if not 1 <= i < len(tokens) - 2 or tokens[i + 1].value != "=" or tokens[i + 2].value == "=":
                        continue
                    prev = tokens[i - 1]
                    if not (prev.value in (".", "->") or (prev.kind == "id" and prev.value in ("string_view", "string"))):
                        continue
                    end, depth = i + 2, 0
                    while end < len(tokens):
                        v = tokens[end].value if tokens[end].kind == "punct" else None
                        if v in ("(", "[", "{"):
                            depth += 1
                        elif v in (")", "]", "}"):
                            if depth == 0:
                                break
                            depth -= 1
                        elif depth == 0 and v in (",", ";"):
                            break
                        end += 1
                    out.append((rel, tokens, i, tokens[i + 2:end]))
            self.cache[(field, type_name)] = out
        return self.cache[(field, type_name)]

    def texts(self, field: str, context: str, declared, type_name: str, seen: set[str] | None = None):
        """The texts written into `field` of a `type_name`, and the roads (function -> Call) its
        values come by."""
        seen = (seen or set()) | {field}
        texts: list[str] = []
        roads: dict[str, list[Call]] = {}
        for rel, tokens, at, value in self.values(field, type_name):
            for branch in branches(unwrapped(value)):
                branch = unwrapped(branch)
                if (one := literal_of(branch)) is not None:
                    texts.append(one)
                elif (ident := bare_identifier(branch)) and (enclosing := enclosing_parameter(tokens, at, ident)):
                    fname, index, least, most = enclosing
                    road = Call(context, index, None, least, most, road_scope(fname, rel, declared))
                    if road not in roads.setdefault(fname, []):
                        roads[fname].append(road)
                elif (other := member_field(branch)) and other not in seen:
                    more, more_roads = self.texts(other, context, declared, type_name, seen)
                    texts.extend(more)
                    for fname, new in more_roads.items():
                        roads.setdefault(fname, []).extend(r for r in new if r not in roads[fname])
        return texts, roads


def loop_range(tokens: list[Token], at: int, name: str) -> list[Token] | None:
    """The range of the loop around token `at` whose variable is `name`: `for (auto name : range)`."""
    for k in range(at - 1, max(0, at - 400), -1):
        if tokens[k].kind == "id" and tokens[k].value == "for" and tokens[k + 1].value == "(":
            args, end = split_args(tokens, k + 1)
            if end > at or len(args) != 1:
                continue
            head = [t.value for t in args[0]]
            if name in head and ":" in head and head.index(":") == head.index(name) + 1:
                return args[0][head.index(":") + 1:]
    return None


def composed_texts(arg: list[Token], local: dict[str, list[list[str | None]]]) -> list[str] | None:
    """The texts of `std::string("{n} ") + unit` and the like: literals joined with names this file
    sets to texts; None unless the argument is such a sum with at least one name."""
    parts: list[list[Token]] = [[]]
    depth = 0
    for t in arg:
        if t.value in ("(", "[", "{"):
            depth += 1
        elif t.value in (")", "]", "}"):
            depth -= 1
        if depth == 0 and t.value == "+":
            parts.append([])
        else:
            parts[-1].append(t)
    if len(parts) < 2:
        return None
    choices: list[list[str]] = []
    for part in parts:
        one = literal_of(part)
        ident = bare_identifier(part)
        if one is not None:
            choices.append([one])
        elif ident and local.get(ident):
            choices.append(constant_texts(local[ident], None))
        else:
            return None
    out = [""]
    for choice in choices:
        out = [a + b for a in out for b in choice]
    return out


def called_function(arg: list[Token]) -> str | None:
    """The function an argument calls for its text: `headline(kind)`, `model::english_name(b)`,
    `std::string(f(x))`."""
    toks = arg
    if len(toks) >= 6 and toks[0].value == "std" and toks[3].value == "(" and toks[-1].value == ")":
        toks = toks[4:-1]
    if toks and toks[0].value == "*":
        return None
    k = 0
    while k + 1 < len(toks) and toks[k].kind == "id" and toks[k + 1].value == "::":
        k += 2
    if k < len(toks) and toks[k].kind == "id" and k + 1 < len(toks) and toks[k + 1].value == "(":
        _, end = split_args(toks, k + 1)
        if end == len(toks):
            return toks[k].value
    return None


class Returns:
    """The texts a function returns where its body writes them: `return "..."`, `return c ? "a" :
    "b"` and `case X: return "...";` of its definitions (in headers or in one file)."""

    def __init__(self, files):
        self.files = files
        self.cache: dict[tuple[str, str | None], list[str]] = {}

    def texts(self, name: str, scope: str | None) -> list[str]:
        key = (name, scope)
        if key not in self.cache:
            out: list[str] = []
            for rel, tokens, _ in self.files:
                if scope is not None and rel != scope:
                    continue
                for i in id_places(tokens).get(name, ()):
                    if i + 1 >= len(tokens) or tokens[i + 1].value != "(":
                        continue
                    if i == 0 or not (tokens[i - 1].kind == "id" or tokens[i - 1].value in ("&", "*", ">", "::")):
                        continue  # a call, not a definition
                    _, end = split_args(tokens, i + 1)
                    while end < len(tokens) and tokens[end].kind == "id" and tokens[end].value in ("const", "noexcept"):
                        end += 1
                    if end >= len(tokens) or tokens[end].value != "{":
                        continue
                    body, close = split_args(tokens, end)
                    flat = [x for part in body for x in part + [Token("punct", ",", 0)]]
                    for k, x in enumerate(flat):
                        if x.kind == "id" and x.value == "return":
                            m = k + 1
                            while m < len(flat) and flat[m].value != ";":
                                m += 1
                            texts = literals_of(flat[k + 1:m])
                            if texts:
                                out.extend(texts)
            self.cache[key] = out
        return self.cache[key]


def declared_table(tokens: list[Token], at: int, name: str) -> list[Token] | None:
    """The braced initializer of the nearest declaration of `name` before token `at`:
    `std::array<S, 2> name{S{...}, ...}` or `name = {...}`."""
    for k in range(at - 1, max(0, at - 3000), -1):
        t = tokens[k]
        if t.kind != "id" or t.value != name or k == 0 or tokens[k - 1].kind != "id" and tokens[k - 1].value not in (">", "&"):
            continue
        j = k + 1
        if tokens[j].value == "=":
            j += 1
        if tokens[j].value == "{":
            _, end = split_args(tokens, j)
            return tokens[j:end]
    return None


def function_body_around(tokens: list[Token], at: int) -> tuple[int, int]:
    """The token range of the outermost braces around `at` that follow a ')' (a function body)."""
    depth, start = 0, 0
    for k in range(at - 1, -1, -1):
        v = tokens[k].value if tokens[k].kind == "punct" else None
        if v == "}":
            depth += 1
        elif v == "{":
            if depth:
                depth -= 1
            elif k > 0 and tokens[k - 1].value in (")", "const", "noexcept", "override"):
                start = k
    if start == 0:
        return 0, len(tokens)
    _, end = split_args(tokens, start)
    return start, end


# The struct fields of the sources being read, for the table readers below.
FIELDS: "Fields | None" = None


def element_texts(tokens: list[Token], at: int, value: list[Token], place: int | None, field: str | None,
                  local, shared) -> list[str]:
    """The texts of one element put in a table: `{"Files", x0, ...}`, `{.caption = std::string(k[i])}`,
    `std::string(caption)` with caption a loop variable over a named table."""
    places = [value]
    if value and value[0].value == "{" and value[-1].value == "}":
        places, _ = split_args(value, 0)
        designated = [p for p in places if len(p) > 3 and p[0].value == "." and p[2].value == "="]
        if designated:
            places = [p[3:] for p in designated if field is None or p[1].value == field]
        elif place is not None:
            places = places[place:place + 1]
    out: list[str] = []
    for p in places:
        if (texts := literals_of(p)) is not None:
            out.extend(texts)
            continue
        inner = p
        if len(inner) >= 6 and inner[0].value == "std" and inner[3].value == "(" and inner[-1].value == ")":
            inner = inner[4:-1]
        if (ident := bare_identifier(inner)) and (over := loop_range(tokens, at, ident)):
            inner = over
        named = named_constant(inner)
        if named and named[0] in local:
            out.extend(constant_texts(local[named[0]], named[1]))
        elif named and re.match(r"k[A-Z]", named[0]) and shared.get(named[0]):
            out.extend(constant_texts(shared[named[0]], named[1]))
        elif FIELDS is not None and (fname := member_field(inner)) and inner[-3].kind == "id":
            # b.caption, b being a struct the sources fill somewhere
            if type_name := declared_type(tokens, at, inner[-3].value, FIELDS):
                out.extend(FIELDS.typed_texts(type_name, fname))
    return out


def filled_table(tokens: list[Token], at: int, name: str, place: int | None, field: str | None, local, shared,
                 depth: int = 0) -> list[str] | None:
    """The texts put in a local table by `name.push_back(...)` / `emplace_back(...)` in the function
    around `at`; when `name` is set from a call of a function of this file (`auto tabs =
    designed_tabs(...)`), the table that function returns."""
    start, end = function_body_around(tokens, at)
    out: list[str] = []
    hit = False
    for k in range(start, end - 3):
        if tokens[k].value == name and tokens[k + 1].value == "." and tokens[k + 2].value in ("push_back", "emplace_back"):
            args, _ = split_args(tokens, k + 3)
            if args:
                hit = True
                value = args[0] if len(args) == 1 else [Token("punct", "{", 0)] + [
                    x for a in args for x in a + [Token("punct", ",", 0)]][:-1] + [Token("punct", "}", 0)]
                out.extend(element_texts(tokens, k, value, place, field, local, shared))
        if (depth == 0 and tokens[k].value == name and k > 0 and (tokens[k - 1].kind == "id" or tokens[k - 1].value == ">") and
                tokens[k + 1].value == "=" and tokens[k + 2].kind == "id" and tokens[k + 3].value == "("):
            called = tokens[k + 2].value
            for m in range(len(tokens) - 2):
                if (tokens[m].value == called and tokens[m + 1].value == "(" and m > 0 and
                        (tokens[m - 1].kind == "id" or tokens[m - 1].value in (">", "&", "::"))):
                    _, close = split_args(tokens, m + 1)
                    if close < len(tokens) and tokens[close].value == "{":
                        _, body_end = split_args(tokens, close)
                        for r in range(close, body_end - 1):
                            if tokens[r].value == "return" and tokens[r + 1].kind == "id" and tokens[r + 2].value == ";":
                                got = filled_table(tokens, r, tokens[r + 1].value, place, field, local, shared, 1)
                                if got is not None:
                                    hit = True
                                    out.extend(got)
    return out if hit else None


def container_texts(arg: list[Token], place: int | None, local, shared, tokens: list[Token] | None = None,
                    at: int = 0, field: str | None = None) -> list[str] | None:
    """The texts of a list or table handed to a road that looks up each of its elements: a braced
    list (`{{"OK", kind}, {"Cancel"}}`), `std::array{...}`, a table declared or filled before in
    this function, or a named table."""
    toks = arg
    if tokens is not None and (ident := bare_identifier(arg)):
        if table := declared_table(tokens, at, ident):
            toks = table
        elif (texts := filled_table(tokens, at, ident, place, field, local, shared)) is not None:
            return texts
    k = 0
    while k < len(toks) and toks[k].value != "{" and (toks[k].kind == "id" or toks[k].value in ("::", "<", ">", ",")):
        k += 1
    if k < len(toks) and toks[k].value == "{":
        elements, end = split_args(toks, k)
        if end != len(toks):
            return None
        out: list[str] = []
        for element in elements:
            # S{...} or ns::S{...}: the braces
            m = 0
            while m < len(element) and (element[m].kind == "id" or element[m].value == "::"):
                m += 1
            if 0 < m < len(element) and element[m].value == "{" and element[-1].value == "}":
                element = element[m:]
            if element and element[0].value == "{" and element[-1].value == "}":
                places, _ = split_args(element, 0)
                if place is None:
                    out.extend(x for x in (literal_of(p) for p in places) if x is not None)
                elif place < len(places) and (x := literal_of(places[place])) is not None:
                    out.append(x)
            elif (x := literal_of(element)) is not None and place in (None, 0):
                out.append(x)
        return out
    named = named_constant(arg)
    if named and named[1] is None:
        if named[0] in local:
            return constant_texts(local[named[0]], place)
        if re.match(r"k[A-Z]", named[0]) and shared.get(named[0]):
            return constant_texts(shared[named[0]], place)
    return None


def container_source(tokens: list[Token], at: int, arg: list[Token], fields: "Fields"):
    """When a looked-up text is an element of a parameter of the function around (`labels[i]`,
    `items[i].caption`, `for (const Tab& t : tabs) ... t.caption`): that parameter's enclosing
    information and where each element holds the text."""
    values = [t.value for t in arg]
    fieldname = None
    if len(arg) >= 3 and arg[-2].value in (".", "->") and arg[-1].kind == "id":
        fieldname, arg, values = arg[-1].value, arg[:-2], values[:-2]
    param = None
    type_name = None
    if len(arg) == 1 and arg[0].kind == "id":
        over = loop_range(tokens, at, arg[0].value)
        if over and len(over) == 1 and over[0].kind == "id":
            param = over[0].value
            # the loop variable's type: for (const Type& x : ...)
            for k in range(at - 1, max(0, at - 400), -1):
                if tokens[k].value == "for" and tokens[k + 1].value == "(":
                    head = tokens[k + 2:k + 12]
                    names = [t.value for t in head]
                    if arg[0].value in names:
                        ids = [t.value for t in head[:names.index(arg[0].value)] if t.kind == "id"]
                        type_name = next((x for x in reversed(ids) if x in fields.members), None)
                        break
    elif len(arg) >= 4 and arg[0].kind == "id" and values[1] == "[" and values[-1] == "]":
        param = arg[0].value
    if param is None:
        return None
    enclosing = enclosing_parameter(tokens, at, param)
    if enclosing is None:
        return None
    place = None
    if fieldname is not None:
        if type_name is not None and fieldname in fields.members[type_name]:
            place = fields.members[type_name].index(fieldname)
        else:
            places = {m.index(fieldname) for m in fields.members.values() if fieldname in m}
            place = places.pop() if len(places) == 1 else None
    return enclosing, place, fieldname


def declared_type(tokens: list[Token], at: int, name: str, fields: "Fields") -> str | None:
    """The struct a variable named `name` was declared with before token `at` (`const T& name`,
    `T name`, `for (const T& name : ...)`), when it is one the sources define."""
    for k in range(at - 1, max(0, at - 3000), -1):
        t = tokens[k]
        if t.kind != "id" or t.value != name:
            continue
        m = k - 1
        while m > 0 and tokens[m].value in ("&", "*", "&&"):
            m -= 1
        if tokens[m].kind == "id" and tokens[m].value in fields.members:
            return tokens[m].value
        if tokens[m].value == ">":
            # std::optional<T> name, std::span<const T> name
            for q in range(m - 1, max(0, m - 8), -1):
                if tokens[q].kind == "id" and tokens[q].value in fields.members:
                    return tokens[q].value
    return None


def road_scope(function: str, path: str, declared: dict[str, set[str]]) -> str | None:
    """Where calls of a road defined in `path` are read: everywhere when a header of its folder
    declares it (or it is defined in a header), else only in its own file."""
    if path.endswith(".h") or os.path.dirname(path) in declared.get(function, set()):
        return None
    return path


def scan_calls(tokens: list[Token], path: str, found: Found, calls: dict[str, list[Call]],
               local: dict[str, list[list[str | None]]], shared: dict[str, list[list[str | None]]],
               declared: dict[str, set[str]], fields: Fields, returns: Returns,
               stores: "Stores") -> dict[str, list[Call]]:
    """Adds the texts of every lookup in `tokens`; returns the roads found on the way: functions
    that hand one of their parameters on to a lookup."""
    roads: dict[str, list[Call]] = {}
    for i, t in enumerate(tokens):
        if t.kind != "id" or t.value not in calls:
            continue
        if i + 1 >= len(tokens) or tokens[i + 1].value != "(":
            continue
        prev = tokens[i - 1] if i > 0 else None
        # a declaration or definition ("std::string_view tr(std::string_view text)") is no lookup
        if prev is not None and prev.kind == "id" and prev.value not in ("return", "co_return", "else", "case"):
            continue
        if prev is not None and prev.value in ("&", "*", ">") and i > 1 and tokens[i - 2].kind == "id":
            continue
        args, _ = split_args(tokens, i + 1)
        where = f"{path}:{t.line}"
        if not args:
            continue
        for rule in calls[t.value]:
            if rule.scope is not None and rule.scope != path and not (
                    rule.scope.endswith("/") and path.startswith(rule.scope)):
                continue
            if rule.scope is not None and rule.scope.endswith("/") and prev is not None and prev.value in (".", "->"):
                continue  # a member of the same name (wording.fill(...)), not the folder's function
            if not (rule.least <= len(args) <= rule.most):
                continue
            ti = resolve_index(rule.text, len(args))
            pi = resolve_index(rule.plural, len(args)) if rule.plural is not None else None
            ci = resolve_index(rule.context, len(args)) if isinstance(rule.context, int) else None
            if not (0 <= ti < len(args)) or (pi is not None and not 0 <= pi < len(args)):
                continue
            if ci is not None and not 0 <= ci < len(args):
                continue
            # the context: fixed, written here, or handed on
            context: str | None = rule.context if isinstance(rule.context, str) else literal_of(args[ci])
            context_param = None
            if context is None:
                ident = bare_identifier(args[ci])
                enclosing = enclosing_parameter(tokens, i, ident) if ident else None
                if enclosing is None:
                    found.unresolved.append(f"{where}: {t.value}: context not written here")
                    continue
                context_param = enclosing
            if rule.container:
                texts = container_texts(args[ti], rule.place, local, shared, tokens, i, rule.field)
                if texts is not None and context is not None:
                    for text in texts:
                        found.add(context, text, where)
                    continue
                ident = bare_identifier(args[ti])
                enclosing = enclosing_parameter(tokens, i, ident) if ident else None
                if enclosing is not None and context is not None:
                    fname, index, least, most = enclosing
                    scope = road_scope(fname, path, declared)
                    road = Call(context, index, None, least, most, scope, True, rule.place, rule.field)
                    if road not in calls.get(fname, []) and road not in roads.get(fname, []):
                        roads.setdefault(fname, []).append(road)
                    continue
                found.unresolved.append(f"{where}: {t.value}: table not written here")
                continue
            # the text (or the two plural forms)
            if context is not None and pi is None and (texts := literals_of(args[ti])) is not None:
                for text in texts:
                    found.add(context, text, where)
                continue
            sources = [literal_of(args[ti])] + ([literal_of(args[pi])] if pi is not None else [])
            if context is not None and all(x is not None for x in sources):
                found.add(context, "|".join(sources), where)
                continue
            # handed on from a parameter of the function around: that function is a road too
            idents = [bare_identifier(args[ti])] + ([bare_identifier(args[pi])] if pi is not None else [])
            enclosings = [enclosing_parameter(tokens, i, x) if x else None for x in idents]
            if context is not None and pi is None and enclosings[0] is None:
                # a loop over a table: for (const auto text : kTable)
                arg = args[ti]
                if (ident := bare_identifier(arg)) and (over := loop_range(tokens, i, ident)):
                    arg = over
                # "{n} " + unit, with unit set to texts in this file
                if (texts := composed_texts(arg, local)) is not None:
                    for text in texts:
                        found.add(context, text, where)
                    continue
                # a named constant: of this file, or a kName of another
                named = named_constant(arg)
                texts = None
                if named and named[0] in local:
                    texts = constant_texts(local[named[0]], named[1])
                elif named and re.match(r"k[A-Z]", named[0]) and shared.get(named[0]):
                    texts = constant_texts(shared[named[0]], named[1])
                if not texts and (called := called_function(arg)):
                    texts = returns.texts(called, None if called in declared else path)
                if not texts and (fname := member_field(arg)):
                    texts = fields.texts(fname, os.path.dirname(path))
                    owner = arg[-3] if len(arg) >= 3 and arg[-3].kind == "id" else None
                    type_name = declared_type(tokens, i, owner.value, fields) if owner is not None else None
                    if type_name:
                        texts = texts + fields.typed_texts(type_name, fname)
                    if not texts and owner is not None and type_name:
                        texts, carried = stores.texts(fname, context, declared, type_name)
                        for name, new in carried.items():
                            for road in new:
                                if road not in calls.get(name, []) and road not in roads.get(name, []):
                                    roads.setdefault(name, []).append(road)
                for text in texts or []:
                    found.add(context, text, where)
                # an element of a table the function around is given: that function is a road
                if source := container_source(tokens, i, args[ti], fields):
                    (fname, index, least, most), place, field_name = source
                    scope = road_scope(fname, path, declared)
                    road = Call(context, index, None, least, most, scope, True, place, field_name)
                    if road not in calls.get(fname, []) and road not in roads.get(fname, []):
                        roads.setdefault(fname, []).append(road)
                    continue
                if texts:
                    continue
            if all(e is not None for e in enclosings) and len({e[0] for e in enclosings}) == 1:
                fname, _, least, most = enclosings[0]
                if context_param is not None and context_param[0] != fname:
                    found.unresolved.append(f"{where}: {t.value}: context not written here")
                    continue
                scope = road_scope(fname, path, declared)
                road = Call(context_param[1] if context_param else context, enclosings[0][1],
                            enclosings[1][1] if pi is not None else None, least, most, scope)
                if road not in calls.get(fname, []) and road not in roads.get(fname, []):
                    roads.setdefault(fname, []).append(road)
                continue
            found.unresolved.append(f"{where}: {t.value}: text not written here")
    return roads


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
    files: list[tuple[str, list[Token], dict[str, list[list[str | None]]]]] = []
    shared: dict[str, list[list[str | None]]] = {}
    declared: dict[str, set[str]] = {}  # the functions headers declare, with the headers' folders
    for rel in source_files(root):
        with open(os.path.join(root, rel), encoding="utf-8", errors="replace") as f:
            tokens = tokenize(f.read())
        if rel.endswith(".h"):
            for t, n in zip(tokens, tokens[1:]):
                if t.kind == "id" and n.value == "(":
                    declared.setdefault(t.value, set()).add(os.path.dirname(rel))
        local = constants_of(tokens)
        files.append((rel, tokens, local))
        for name, texts in local.items():
            # a name given texts in two files is ambiguous unless both give the same
            if name in shared and shared[name] != texts:
                shared[name] = []
            else:
                shared[name] = texts
    # Each pass finds the functions that hand a text on to a lookup; their callers are read in the
    # next pass, until no new road turns up.
    calls = {name: list(rules) for name, rules in CALLS.items()}
    fields = Fields(files)
    global FIELDS
    FIELDS = fields
    returns = Returns(files)
    stores = Stores(files)
    while True:
        found = Found()
        roads: dict[str, list[Call]] = {}
        for rel, tokens, local in files:
            for name, new in scan_calls(tokens, rel, found, calls, local, shared, declared, fields, returns, stores).items():
                for road in new:
                    if road not in roads.setdefault(name, []):
                        roads[name].append(road)
        if not roads:
            return found
        for name, new in roads.items():
            calls.setdefault(name, []).extend(new)


def write_list(found: Found, out) -> None:
    out.write("# The texts Zaro Download looks up, written by i18n/tools/extract_texts.py; do not edit.\n")
    out.write("# Each row: context TAB English source TAB translation (empty here). See i18n/catalogues/README.md.\n")
    for (context, source) in sorted(found.rows):
        # the files only: a line number would change with every edit above the lookup
        where = sorted({w.rsplit(":", 1)[0] for w in found.rows[(context, source)]})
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
