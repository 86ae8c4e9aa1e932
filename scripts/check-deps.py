#!/usr/bin/env python3
"""Checks that every #include between areas of src/ goes down the layer table.

Usage: scripts/check-deps.py [SRC_DIR]   (default: src/ beside this script)

Prints one line per offending include, "file:line: includes "x" (area a may
include: ...)", and exits 1 when there is any. Only quoted includes whose first
path component is an area of src/ are checked; system and SDK headers are not.
The table is CONTRIBUTING.md's; change both together.
"""

import os
import re
import sys

# Areas, lowest first; each may include itself and the areas listed.
BASE = ["framework"]
FOUNDATION = BASE + ["foundation"]
HEADLESS = FOUNDATION + ["theme", "curves"]
ENGINE = FOUNDATION + ["curves", "plugin/engine"]
UI = HEADLESS + ["plugin/engine", "ui"]
UI_EDITORS = UI + ["theme/editor", "curves/editor"]
CHAIN = UI + ["curves/editor", "wavetable", "devices/dsp", "devices/samples", "devices/chain"]
DEVICE_MODEL = [a for a in CHAIN if a != "ui" and not a.endswith("/editor")] + ["device"]
DEVICE_EDITOR = DEVICE_MODEL + ["ui", "curves/editor", "theme/editor", "wavetable/editor", "device/editor", "browser"]
UPPER = sorted(set(UI_EDITORS + CHAIN + DEVICE_EDITOR + ["wavetable/editor", "browser", "analysis", "presets", "state"]))
EVERYTHING = None  # no limit

ALLOWED = {
    "framework": BASE,
    "foundation": FOUNDATION,
    "theme": FOUNDATION + ["theme"],
    "curves": FOUNDATION + ["curves"],
    "plugin/engine": ENGINE,
    "devices/dsp": FOUNDATION + ["devices/dsp"],
    "devices/samples": FOUNDATION + ["devices/samples"],
    "wavetable": FOUNDATION + ["devices/samples", "wavetable"],
    "ui": UI,
    "theme/editor": UI_EDITORS,
    "curves/editor": UI_EDITORS,
    "devices/chain": CHAIN,
    "device": DEVICE_MODEL,
    "device/editor": DEVICE_EDITOR,
    "wavetable/editor": UPPER,
    "browser": UPPER,
    "analysis": UPPER,
    "presets": UPPER,
    "state": UPPER,
    "plugin": EVERYTHING,
    "plugin/shell": EVERYTHING,
    "editor": EVERYTHING,
}

TOP_LEVEL = {"framework", "foundation", "theme", "curves", "plugin", "devices", "wavetable", "ui", "browser",
             "analysis", "presets", "state", "editor"}


def is_editor_file(name):
    stem = name.split(".", 1)[0]
    return stem.endswith("_editor") or stem == "editor"


def area_of(path):
    """The area of a path relative to src/ ("devices/kick/kick_editor.h" -> "device/editor")."""
    parts = path.split("/")
    top = parts[0]
    if top not in TOP_LEVEL or len(parts) < 2:
        return None
    name = parts[-1]
    if top in ("theme", "curves"):
        return top + "/editor" if len(parts) > 2 and parts[1] == "editor" else top
    if top == "plugin":
        return "plugin/" + parts[1] if len(parts) > 2 and parts[1] in ("engine", "shell") else "plugin"
    if top == "wavetable":
        editor = (len(parts) > 2 and parts[1] == "editor") or is_editor_file(name)
        return "wavetable/editor" if editor else "wavetable"
    if top == "devices":
        if len(parts) < 3:
            return "device"
        if parts[1] in ("dsp", "samples", "chain"):
            return "devices/" + parts[1]
        return "device/editor" if is_editor_file(name) else "device"
    return top


INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"\n]+)"', re.M)


def check(src):
    problems = []
    for root, dirs, files in os.walk(src):
        dirs.sort()
        for name in sorted(files):
            if not name.endswith((".h", ".hpp", ".cpp", ".cc")):
                continue
            full = os.path.join(root, name)
            rel = os.path.relpath(full, src).replace(os.sep, "/")
            area = area_of(rel)
            allowed = ALLOWED.get(area) if area else None
            if allowed is None:
                continue
            with open(full, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for m in INCLUDE.finditer(text):
                target = area_of(m.group(1))
                if target is None or target == area or target in allowed:
                    continue
                number = text.count("\n", 0, m.start()) + 1
                problems.append('%s:%d: includes "%s" (%s may include: %s)' %
                                (os.path.join("src", rel), number, m.group(1), area, ", ".join(allowed)))
    return problems


def main():
    src = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src")
    if not os.path.isdir(src):
        print("check-deps: no such folder: %s" % src, file=sys.stderr)
        return 2
    problems = check(src)
    for p in problems:
        print(p)
    if problems:
        print("check-deps: %d include(s) against the layer table (CONTRIBUTING.md)" % len(problems), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
