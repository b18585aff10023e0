"""The published input schemas are valid draft 2020-12 schemas and accept or refuse sample arguments."""
import json
import sys

from jsonschema import Draft202012Validator

tools = {t["name"]: t for t in json.load(open(sys.argv[1]))}
for tool in tools.values():
    Draft202012Validator.check_schema(tool["inputSchema"])

samples = [
    ("list_downloads", {}, True),
    ("list_downloads", {"status": None, "limit": 5}, True),
    ("list_downloads", {"limit": -1}, False),
    ("add_download", {"url": "https://example.com/a.zip", "later": True}, True),
    ("add_download", {"folder": "/tmp"}, False),
    ("add_download", {"url": "x", "later": None}, False),
    ("pause_downloads", {"ids": [1, 2]}, True),
    ("pause_downloads", {"ids": 3}, False),
    ("remove_downloads", {"ids": [1], "delete_files": True}, True),
    ("start_queue", {}, True),
]
for name, args, ok in samples:
    valid = Draft202012Validator(tools[name]["inputSchema"]).is_valid(args)
    if valid != ok:
        sys.exit(f"{name} {args}: valid={valid}, expected {ok}")
print("schemas: all checks passed")
