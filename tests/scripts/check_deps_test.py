#!/usr/bin/env python3
"""The layer check on the tree as it stands, then on a copy with one include planted at a time:
each wrong-way include is named, each allowed one passes. The script runs as a program on the
tree and on the first planted case (its exit status and report); the other cases call its check
on the same copy, each include taken out again before the next."""

import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CHECK = os.path.join(REPO, "scripts", "check-deps.py")

# file to create or append to, include, expected: "ok", or the text the report must hold
CASES = [
    ("curves/bezier_chain.h", "ui/plane.h", "src/curves/bezier_chain.h:"),
    ("framework/x11/x11_input.cpp", "foundation/files.h", "framework may include: framework"),
    ("foundation/storage.cpp", "theme/zadrix_color.h", "foundation may include: framework, foundation"),
    ("plugin/engine/sync_engine.cpp", "ui/hub.h", "plugin/engine may include"),
    ("ui/plane.cpp", "plugin/zadrix_pelvonar.h", "ui may include"),
    ("ui/hub.cpp", "devices/chain/device_manager.h", "ui may include"),
    ("devices/kick/kick_model.h", "ui/plane.h", "device may include"),
    ("devices/kick/kick_render.cpp", "curves/editor/curve_editor.h", "device may include"),
    ("devices/kick/kick_editor.h", "ui/plane.h", "ok"),
    ("devices/kick/kick_editor.cpp", "devices/kick/kick_model.h", "ok"),
    ("devices/chain/device_manager.cpp", "theme/editor/theme_editor.h", "devices/chain may include"),
    ("wavetable/wave_table.cpp", "ui/plane.h", "wavetable may include"),
    ("wavetable/wave_table_editor.cpp", "devices/chain/device.h", "ok"),
    ("browser/file_browser.cpp", "devices/chain/device.h", "ok"),
    ("ui/widgets/knob.cpp", "curves/data_pixel_bridge.h", "ok"),
    ("plugin/shell/pelvonar_rezi.cpp", "plugin/zadrix_pelvonar.h", "ok"),
]


def load_check():
    spec = importlib.util.spec_from_file_location("check_deps", CHECK)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module.check


def planted(src, file, include):
    """Appends the include to src/file (made when missing); returns how to take it out again."""
    path = os.path.join(src, file)
    before = open(path, "rb").read() if os.path.exists(path) else None
    made = []
    folder = os.path.dirname(path)
    while not os.path.isdir(folder):
        made.append(folder)
        folder = os.path.dirname(folder)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "ab") as f:
        f.write(('#include "%s"\n' % include).encode())

    def take_out():
        if before is None:
            os.remove(path)
            for folder in made:
                os.rmdir(folder)
        else:
            with open(path, "wb") as f:
                f.write(before)
    return take_out


def verdict(file, include, expect, rc, report):
    """A failure's text, or None when the check answered as expected."""
    if expect == "ok":
        if rc != 0:
            return "%s including %s was refused:\n%s" % (file, include, report)
        return None
    if rc != 1 or include not in report or expect not in report or ("src/%s:" % file) not in report:
        return "%s including %s: expected a report naming it (%s), got rc %d:\n%s" % (file, include, expect, rc,
                                                                                        report)
    return None


def main():
    failures = []
    run = subprocess.run([CHECK, os.path.join(REPO, "src")], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True)
    if run.returncode != 0:
        failures.append("the tree itself breaks the layer table:\n" + run.stdout)

    check = load_check()
    work = tempfile.mkdtemp()
    try:
        src = os.path.join(work, "src")
        shutil.copytree(os.path.join(REPO, "src"), src)
        for number, (file, include, expect) in enumerate(CASES):
            take_out = planted(src, file, include)
            try:
                if number == 0:
                    run = subprocess.run([CHECK, src], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
                    rc, report = run.returncode, run.stdout
                else:
                    problems = check(src)
                    rc, report = (1 if problems else 0), "\n".join(problems)
            finally:
                take_out()
            problem = verdict(file, include, expect, rc, report)
            if problem:
                failures.append(problem)
    finally:
        shutil.rmtree(work, ignore_errors=True)

    for f in failures:
        print("FAIL: " + f)
    if not failures:
        print("layer check: all cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
