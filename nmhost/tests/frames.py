"""Frame edge cases against zarodownload-nmhost: sizes at and past the limit, empty, truncated and
malformed bodies; every frame read gets exactly one answer. Usage: frames.py <zarodownload-nmhost>."""
import json
import struct
import subprocess
import sys

HOST = sys.argv[1]
ORIGIN = "chrome-extension://pajmgonhoklmehhpikafppegkhejcdlg/"
LIMIT = 1048576


def frame(body: bytes) -> bytes:
    return struct.pack("<I", len(body)) + body


def run(stream: bytes):
    done = subprocess.run([HOST, ORIGIN], input=stream, capture_output=True, timeout=60)
    answers, out = [], done.stdout
    while out:
        (n,) = struct.unpack("<I", out[:4])
        answers.append(json.loads(out[4 : 4 + n]))
        out = out[4 + n :]
    return done.returncode, answers, done.stderr.decode()


def check(what, got, want):
    if got != want:
        sys.exit(f"{what}: got {got!r}, want {want!r}")


hello = b'{"hello":true,"v":"1.0","userAgent":"Mozilla/5.0 Chrome/120 Safari/537"}'
at_limit = hello + b" " * (LIMIT - len(hello))
past_limit = at_limit + b" "
download = json.dumps({"url": "https://files.test/big.zip", "filename": "big.zip", "size": 4096,
                       "referrer": "https://files.test/", "proxy": "socks5://[::1]:+01080"}).encode()
links = json.dumps({"links": ["https://files.test/a.iso", "mailto:x@y", "ftp://files.test/b.7z"]}).encode()
stream = b"".join([
    frame(at_limit),
    frame(past_limit),
    frame(hello),
    frame(b""),
    frame(b'{"url":"https://a/b.zip"} x'),
    frame(b'{"url":"https://a/b.zip"}\n  \r\n'),
    frame(b'{"url":"https://a/b.zip","url":"https://a/c.zip"}'),
    frame(b'{"declined":{"why":"site-access","site":"s.test","name":"n.bin"}}'),
    frame(download),
    frame(links),
    frame(b'{"links":["mailto:x@y"]}'),
    frame(b"{}"),
])
code, answers, err = run(stream)
check("exit code", (code, err), (0, ""))
check("answers", len(answers), 12)
check("at the limit", (answers[0]["ok"], answers[0]["version"]), (True, "0.5.2"))
check("past the limit", answers[1], {"ok": False, "error": "a message of 1048577 bytes", "why": "too-large"})
check("after the large frame", answers[2]["ok"], True)
check("empty body", (answers[3]["why"], answers[3]["error"].endswith(" at line 1 column 0")), ("refused", True))
check("trailing text", answers[4]["why"], "refused")
check("trailing white space", answers[5]["ok"], True)
check("duplicate member", answers[6]["error"].startswith("duplicate field `url`"), True)
check("decline notice", answers[7], {"ok": True})
check("download", answers[8], {"ok": True})
check("links", answers[9], {"ok": True})
check("no link", answers[10], {"ok": False, "error": "no link Zaro downloads", "why": "refused"})
check("empty object", answers[11], {"ok": False, "error": "not an http(s) or ftp(s) URL", "why": "refused"})

# The decline notice's raw bytes: exactly 11 of JSON after the length.
raw = subprocess.run([HOST, ORIGIN], input=frame(b'{"declined":{}}'), capture_output=True, timeout=30).stdout
check("notice bytes", raw, b"\x0b\x00\x00\x00" + b'{"ok":true}')

code, answers, _ = run(b"\x05\x00")
check("input ending inside the length", (code, answers), (0, []))
code, answers, err = run(frame(hello) + struct.pack("<I", 100) + b'{"url":')
check("body cut short", (code, len(answers), err.startswith("zarodownload-nmhost: ")), (1, 1, True))
code, answers, err = run(b"")
check("closed at once", (code, answers), (0, []))
print("frames: all checks passed")
