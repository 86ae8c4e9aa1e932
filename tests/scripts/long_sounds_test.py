#!/usr/bin/env python3
"""The long sounds' table judges a render by its samples: where it stops sounding, whether that is
its work length or another tempo's, whether a faded end is a record's end, and how far two renders
differ; and a row by what its render holds, by the account. Small renders at 1 kHz stand in for the
long ones (8 bars at 60 BPM: 32000 frames, a fade window of 10); the chains are built from the
factory presets as the table builds them."""

import importlib.util
import os
import re
import struct
import sys

REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SCRIPT = os.path.join(REPO, "scripts", "long-sounds.py")
RATE = 1000
EIGHT_BARS_TEXT = "<ViewLoopLength><SLMOD>8 / 1|1</SLMOD></ViewLoopLength><QX-Devices></QX-Devices>"


def load():
    spec = importlib.util.spec_from_file_location("long_sounds", SCRIPT)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def samples(frames, sounding, level=0.5, last=None):
    """Two channels of frames: level (and its negative) up to frame sounding, then zero; last, if
    given, is the last sample's."""
    values = [level if i < sounding else 0.0 for i in range(frames)]
    if last is not None:
        values[frames - 1] = last
    return b"".join(struct.pack("<ff", v, -v) for v in values)


# name, frames of the render, its samples, the other renders' ends, expected verdict, text the reason holds
FULL = 32000
CASES = [
    ("faded to its work length", FULL, samples(FULL, FULL - 1), [], "ok", ""),
    ("faded end's last sample a negative zero", FULL, samples(FULL, FULL - 1, last=-0.0), [], "ok", ""),
    ("ends within the fade", FULL, samples(FULL, FULL - 10), [], "ok", ""),
    ("silent", FULL, samples(FULL, 0), [], "silent", "silent"),
    ("silent but for negative zeros", FULL, samples(FULL, FULL, level=-0.0), [], "silent", "silent"),
    ("a record of 8 bars at 120 BPM", FULL, samples(FULL, 15999), [FULL - 1], "wrong length", "120 BPM"),
    ("a record of 8 bars at 120 BPM, alone", FULL, samples(FULL, 16000), [], "wrong length", "120 BPM"),
    ("decays to nothing, as its other renders do", FULL, samples(FULL, 420), [420, 420, 420], "ok", ""),
    ("decays to nothing, alone", FULL, samples(FULL, 420), [], "ok", ""),
    ("cut where another render sounds on", FULL, samples(FULL, 5000), [420, FULL - 1], "wrong length",
     "another render"),
    ("unfaded quiet end", FULL, samples(FULL, FULL, level=1e-7), [], "wrong length", "unfaded"),
    ("unfaded loud last sample", FULL, samples(FULL, FULL, last=0.2), [], "wrong length", "unfaded"),
    ("loud end left unfaded at a near-zero sample", FULL, samples(FULL, FULL, last=0.0005), [], "ok", ""),
    ("fewer samples than the row", 31000, samples(31000, 30999), [], "wrong length", "not 32000"),
]


def main():
    ls = load()
    failures = []

    row = ls.Row("fixture", EIGHT_BARS_TEXT, 60, RATE)
    if row.frames != FULL:
        failures.append("8 bars at 60 BPM at %d Hz: %d frames, not %d" % (RATE, row.frames, FULL))
    for name, frames, data, others, expected, reason in CASES:
        verdict, said = ls.length_verdict(ls.Sound(data, 2, RATE), row, [60], others)
        if verdict != expected or reason not in said:
            failures.append("%s: %s (%s), expected %s (%s)" % (name, verdict, said, expected, reason))

    # Lengths in milliseconds are the chain's own: no tempo's 8 bars make them wrong.
    own = ls.Row("fixture", EIGHT_BARS_TEXT.replace("8 / 1|1", "32000.00 ms|2"), 120, RATE)
    verdict, said = ls.length_verdict(ls.Sound(samples(FULL, 16000), 2, RATE), own, [60, 120], [])
    if verdict != "ok":
        failures.append("a chain of its own length that ends at 16 s: %s (%s)" % (verdict, said))

    # Where two renders differ: the largest difference and the first frame, over chunk bounds.
    a = samples(40000, 40000)
    b = bytearray(a)
    b[8 * 33000:8 * 33000 + 4] = struct.pack("<f", 0.25)
    b[8 * 39999 + 4:8 * 40000] = struct.pack("<f", 0.5)
    if ls.difference(a, bytes(b), 2) != (1.0, 33000):
        failures.append("difference: %r, expected (1.0, 33000)" % (ls.difference(a, bytes(b), 2),))

    # The chains: as many devices as a chain holds, nested as deep as it nests, and the bound's
    # arithmetic on their nesting and on the longest factory rows.
    presets = os.path.join(REPO, "resources", "presets")
    tags = "|".join(ls.DEVICE_TYPES)
    for name, text, devices, levels in [
            ("8x32 nested", ls.columns(presets, 8, 32), 256, (31, 0)),
            ("128 pairs", ls.pairs(presets, 128), 256, (0, 0)),
            ("255 equalisers", ls.equalisers(presets, 255), 256, (0, 0)),
            ("22 devices", ls.twenty_two_devices(presets), 22, (1, 0))]:
        start, end = ls.devices_element(text)
        count = len(re.findall(r"<(%s)>" % tags, text[start:end]))
        ids = re.findall(r"<DeviceID>([^<]*)</DeviceID>", text[start:end])
        if count != devices or len(set(ids)) != len(ids) or ls.nesting_levels(text) != levels:
            failures.append("%s: %d devices, %d ids (%d distinct), levels %r; expected %d devices, levels %r" % (
                name, count, len(ids), len(set(ids)), ls.nesting_levels(text), devices, levels))
    rows = {(r.name, r.tempo, r.rate): r for r in ls.make_rows(presets, False)}
    # 32 nested levels at 16 s at 400 kHz: a sound the bound refuses, beside the table's rows, which all fit.
    deep = rows[("8x32 nested", 120, 96000)]
    rows[("8x32 nested", 120, 400000)] = ls.Row(deep.name, deep.text, 120, 400000)
    for key, beyond in [(("808", 20, 192000), False), (("rumb 07", 20, 192000), False),
                        (("rumb 07", 60, 192000), False), (("8x32 nested", 120, 96000), False),
                        (("128 pairs", 120, 192000), False), (("8x32 nested", 120, 400000), True)]:
        if key not in rows or rows[key].beyond_the_bound() != beyond:
            failures.append("%r: %s the bound, expected %s" % (
                key, "missing from the table" if key not in rows else
                ("beyond" if rows[key].beyond_the_bound() else "within"), "beyond" if beyond else "within"))

    # The account: the sound's buffers, the largest stage work and the budgets of the pictures and the
    # kept work. The equaliser's filter work has the
    # figures the C++ test of FixedDataFFT::FilterWorkBytes has; a factory sound with an equaliser at
    # 8 bars at 20 BPM at 192 kHz takes it, the others an oscillator's curve.
    for args, expected in [((96 * 192000 + 2001, 192000), 1073741864), ((500000, 48000), 39845944)]:
        if ls.filter_work(*args) != expected:
            failures.append("filter work %r: %d, expected %d" % (args, ls.filter_work(*args), expected))
    for name, work in [("acoustic 01", ls.filter_work(96 * 192000 + ls.TAIL_SAMPLES, 192000)),
                       ("rumb 07", 8 * 96 * 192000)]:
        text = ls.with_length(open(os.path.join(presets, name + ls.SUFFIX)).read(), ls.EIGHT_BARS)
        row = ls.Row(name, text, 20, 192000)
        expected = row.bytes + work + (64 + 128) * 2 ** 20
        if row.account != expected:
            failures.append("%s at 20 BPM at 192 kHz: account %d, expected %d" % (name, row.account, expected))

    for f in failures:
        print("FAIL: " + f)
    if not failures:
        print("long sounds' checks: all cases as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
