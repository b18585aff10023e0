#!/usr/bin/env python3
"""make_list.py <data folder> <count> [status] [--window]: writes <data folder>/downloads.json with
`count` downloads (default status "Complete", 100 KB each) in the list file's form (store/), with
the automation API switched on, for the service and window benchmarks (--window: as after the
first start, without the language chooser, the start dialog and the offers of the video helpers
and the browser extension, which would stand over the list and take its wheel)."""
import json
import os
import sys


def write_list(data, count, status="Complete", base="http://127.0.0.1:9/f", window=False):
    """`window`: the settings of a user past the first start (no language chooser, start dialog or offers)."""
    os.makedirs(data, exist_ok=True)
    with open(os.path.join(data, "downloads.json"), "w") as f:
        f.write('{\n  "version": 3,\n  "next_id": %d,\n  "items": [' % (count + 1))
        for i in range(1, count + 1):
            item = {"id": i, "url": f"{base}{i}.bin", "file_name": f"f{i}.bin", "dest": f"/dev/shm/zd-none/f{i}.bin",
                    "size": 102400, "downloaded": 102400, "status": status, "category": "General",
                    "description": "", "added": "Dec 18 10:00:00 2026", "log": []}
            f.write(("," if i > 1 else "") + "\n    " + json.dumps(item))
        settings = {"automation_api": True}
        if window:
            settings.update(language_asked=True, show_start_dialog=False, helpers_asked=True, extension_never_ask=True)
        f.write('\n  ],\n  "settings": %s\n}\n' % json.dumps(settings))


if __name__ == "__main__":
    args = [a for a in sys.argv[1:] if a != "--window"]
    write_list(args[0], int(args[1]), *(args[2:3]), window="--window" in sys.argv)
