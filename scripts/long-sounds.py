#!/usr/bin/env python3
"""Renders long sounds through our host and reports what each render cost.

Every factory preset is set to the longest work length the length field allows (8 bars) and
rendered as one note over its whole length: at 120 BPM (16 s) at 44.1, 48, 96 and 192 kHz and at
60 BPM (32 s) at 44.1 and 48 kHz. Two chains made from the factory sounds join them: 22 devices (two
copies of "rumb 07"'s chain) at 16 s at 48 kHz, and 256 devices (an oscillator and 255 equalisers)
at 10 s at 48 kHz.

For each render the table gives the peak resident size of the host process, its CPU time, whether
the render is silent, and a digest of its samples; with --reference BUNDLE the same render through
that bundle is given beside it, and whether the two are identical sample for sample. The reference
is rendered in Ardour's order (set up, activated, a block played, the preset restored), in which a
build that takes the tempo only from a block renders a work length in bars at the host's tempo.

  scripts/long-sounds.py --host build/tools/pelvonar-host --bundle build/Pelvonar.vst3 \\
      [--reference old/Pelvonar.vst3] [--only "rumb 07,razor"] [--rows 120:192000,...] [--jobs 2]

Exit status: 0 when every render through --bundle is not silent and, with --reference, identical
to the reference wherever the reference is not silent; 1 otherwise.
"""

import argparse
import concurrent.futures
import hashlib
import os
import re
import struct
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
PRESETS = os.path.join(HERE, "..", "resources", "presets")
SUFFIX = ".ZadrixPelvonarPreset"
EIGHT_BARS = "<ViewLoopLength><SLMOD>8 / 1|1</SLMOD></ViewLoopLength>"
# (tempo, rate) of the factory rows.
FACTORY_ROWS = [(120, 44100), (120, 48000), (120, 96000), (120, 192000), (60, 44100), (60, 48000)]


def with_length(text, slmod):
    out, n = re.subn(r"<ViewLoopLength><SLMOD>[^<]*</SLMOD></ViewLoopLength>", slmod, text, count=1)
    if n != 1:
        raise ValueError("no work length in the preset")
    return out


def devices_element(text):
    start = text.index("<QX-Devices>") + len("<QX-Devices>")
    end = text.rindex("</QX-Devices>")
    return start, end


def twenty_two_devices(presets):
    """Two copies of rumb 07's chain (11 devices each), the second with device ids of its own."""
    text = open(os.path.join(presets, "rumb 07" + SUFFIX)).read()
    start, end = devices_element(text)
    inner = text[start:end]
    copy = re.sub(r"<DeviceID>([0-9a-f]{12})([0-9a-f]{4})</DeviceID>",
                  lambda m: "<DeviceID>%s%04x</DeviceID>" % (m.group(1), int(m.group(2), 16) + 0x100), inner)
    return text[:start] + inner + copy + text[end:]


def equalisers(presets, count):
    """razor's oscillator (its first device) followed by count equalisers, the first one found
    among the factory presets, with device ids of their own."""
    eq = None
    for name in sorted(os.listdir(presets)):
        m = re.search(r"<QX-EQ>.*?</QX-EQ>", open(os.path.join(presets, name)).read(), re.S)
        # The element must hold no nested equaliser for the non-greedy match to be whole.
        if m and m.group(0).count("<QX-EQ>") == 1:
            eq = re.sub(r"<Children>.*</Children>", "", m.group(0), flags=re.S)
            break
    if eq is None:
        raise ValueError("no factory preset holds an equaliser")
    text = open(os.path.join(presets, "razor" + SUFFIX)).read()
    start, end = devices_element(text)
    m = re.match(r"<QX-OSC>.*?</QX-OSC>", text[start:end], re.S)
    if not m or m.group(0).count("<QX-OSC>") != 1:
        raise ValueError("razor does not start with a whole oscillator")
    oscillator = re.sub(r"<Children>.*</Children>", "", m.group(0), flags=re.S)
    body = "".join(re.sub(r"<DeviceID>[^<]*</DeviceID>", "<DeviceID>%016x</DeviceID>" % (0xe0000000 + i), eq)
                   for i in range(count))
    return text[:start] + oscillator + body + text[end:]


def read_wav(path):
    data = open(path, "rb").read()
    pos = 12
    rate = channels = 0
    samples = b""
    while pos + 8 <= len(data):
        tag, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        if tag == b"fmt ":
            channels, rate = struct.unpack("<HI", data[pos + 10:pos + 16])
        elif tag == b"data":
            samples = data[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)
    return rate, channels, samples


def render(host, bundle, preset_path, rate, tempo, seconds, workdir, tag, order):
    out = os.path.join(workdir, "%s.wav" % tag)
    cmd = ["/usr/bin/time", "-f", "%M %U %S %e", host, "render", bundle, "--out", out, "--rate", str(rate),
           "--tempo", str(tempo), "--order", order, "--preset", preset_path, "--notes", "0:36:127:%g" % seconds,
           "--length", "%g" % seconds]
    p = subprocess.run(cmd, capture_output=True, text=True)
    row = {"ok": p.returncode == 0, "rss_mb": None, "cpu_s": None, "wall_s": None, "silent": True,
           "digest": "-", "peak": 0.0, "error": ""}
    last = p.stderr.strip().splitlines()[-1] if p.stderr.strip() else ""
    fields = last.split()
    if len(fields) == 4:
        row["rss_mb"] = int(fields[0]) / 1024.0
        row["cpu_s"] = float(fields[1]) + float(fields[2])
        row["wall_s"] = float(fields[3])
    if not row["ok"]:
        row["error"] = (p.stderr.strip().splitlines() or ["exit %d" % p.returncode])[0]
        return row
    _, _, samples = read_wav(out)
    values = struct.unpack("<%df" % (len(samples) // 4), samples)
    row["peak"] = max((abs(v) for v in values), default=0.0)
    row["silent"] = row["peak"] == 0.0
    row["digest"] = hashlib.sha1(samples).hexdigest()[:12]
    os.remove(out)
    return row


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--host", required=True)
    ap.add_argument("--bundle", required=True)
    ap.add_argument("--reference", help="a second bundle to render every row with, for comparison")
    ap.add_argument("--order", default="restore-first",
                    help="our host's order of restore and activation for --bundle (restore-first, active-first)")
    ap.add_argument("--reference-order", default="active-first",
                    help="the same for --reference: a build that takes the tempo only from a block before the "
                         "restore renders a length in bars at the host's tempo in active-first order")
    ap.add_argument("--presets", default=PRESETS)
    ap.add_argument("--only", help="comma-separated preset names (and '22 devices', '255 equalisers')")
    ap.add_argument("--rows", help="comma-separated TEMPO:RATE pairs for the factory presets")
    ap.add_argument("--own-length", action="store_true",
                    help="the factory presets at their own work lengths (a 2 s note), not at 8 bars")
    ap.add_argument("--jobs", type=int, default=2)
    args = ap.parse_args()

    rows = FACTORY_ROWS
    if args.rows:
        rows = [tuple(int(x) for x in r.split(":")) for r in args.rows.split(",")]
    work = tempfile.mkdtemp(prefix="pelvonar-long-")
    cases = []  # (name, preset path, tempo, rate, seconds)
    for name in sorted(f[:-len(SUFFIX)] for f in os.listdir(args.presets) if f.endswith(SUFFIX)):
        text = open(os.path.join(args.presets, name + SUFFIX)).read()
        path = os.path.join(work, name + SUFFIX)
        open(path, "w").write(text if args.own_length else with_length(text, EIGHT_BARS))
        for tempo, rate in rows:
            cases.append((name, path, tempo, rate, 2.0 if args.own_length else 8 * 4 * 60.0 / tempo))
    extra = [("22 devices", twenty_two_devices(args.presets), 120, 48000, 16.0,
              "<ViewLoopLength><SLMOD>8 / 1|1</SLMOD></ViewLoopLength>"),
             ("255 equalisers", equalisers(args.presets, 255), 120, 48000, 10.0,
              "<ViewLoopLength><SLMOD>10000.00 ms|2</SLMOD></ViewLoopLength>")]
    for name, text, tempo, rate, seconds, slmod in ([] if args.own_length else extra):
        path = os.path.join(work, name + SUFFIX)
        open(path, "w").write(with_length(text, slmod))
        cases.append((name, path, tempo, rate, seconds))
    if args.only:
        wanted = set(s.strip() for s in args.only.split(","))
        cases = [c for c in cases if c[0] in wanted]

    bundles = [("new", args.bundle, args.order)] + ([("ref", args.reference, args.reference_order)]
                                                    if args.reference else [])
    jobs = [(i, which, bundle, order) for i in range(len(cases)) for which, bundle, order in bundles]
    results = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {}
        for i, which, bundle, order in jobs:
            name, path, tempo, rate, seconds = cases[i]
            tag = "%d-%s" % (i, which)
            futures[pool.submit(render, args.host, bundle, path, rate, tempo, seconds, work, tag, order)] = (i, which)
        for f in concurrent.futures.as_completed(futures):
            results[futures[f]] = f.result()

    def mb(v):
        return "%8.0f" % v if v is not None else "       -"

    def cpu(v):
        return "%7.1f" % v if v is not None else "      -"

    header = "%-20s %4s %6s %5s | %8s %7s %6s %12s" % ("sound", "bpm", "rate", "s", "peak MB", "CPU s", "silent",
                                                       "digest")
    if args.reference:
        header += " | %8s %7s %6s %9s" % ("ref MB", "ref CPU", "silent", "identical")
    print(header)
    failed = False
    for i, (name, path, tempo, rate, seconds) in enumerate(cases):
        r = results[(i, "new")]
        line = "%-20s %4d %6d %5.1f | %s %s %6s %12s" % (name, tempo, rate, seconds, mb(r["rss_mb"]), cpu(r["cpu_s"]),
                                                         "yes" if r["silent"] else "no", r["digest"])
        bad = not r["ok"] or r["silent"]
        if args.reference:
            q = results[(i, "ref")]
            same = "-" if q["silent"] or not q["ok"] else ("yes" if q["digest"] == r["digest"] else "NO")
            line += " | %s %s %6s %9s" % (mb(q["rss_mb"]), cpu(q["cpu_s"]), "yes" if q["silent"] else "no", same)
            bad = bad or same == "NO"
        if r["error"]:
            line += "  (" + r["error"] + ")"
        print(line)
        failed = failed or bad
    print("long sounds: %s" % ("failed" if failed else "passed"))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
