#!/usr/bin/env python3
"""Renders long sounds through our host and checks what each render is: its length, its samples
beside another build's and beside the other order's, and what it cost.

Rows. Every factory preset is set to the longest work length the length field allows (8 bars) and
rendered as one note over its whole length, at 120 BPM (16 s) and at 60 BPM (32 s), each at 44.1,
48, 96 and 192 kHz. Beside them: "808" and "rumb 07" at 8 bars at 20 BPM (96 s) at 192 kHz, and
chains made from the factory sounds' own device elements: 22 devices (two copies of "rumb 07"'s
chain) at 8 bars at 120 BPM at 48 kHz; 255 equalisers after razor's oscillator at 10 s at 48 kHz;
8 columns of 32 nested devices (razor's oscillator holding an equaliser holding an equaliser, 31
deep) at 16 s at 96 kHz; and 128 pairs of razor's oscillator and an equaliser at 16 s at 192 kHz.
Each row renders in both of our host's orders: restore-first (the state is restored, then the
instance is set up and activated) and active-first (set up, activated, a block played at the
row's tempo, then the restore, as a DAW loads a preset into a running session).

Length. A render holds exactly the row's length in samples, and the instrument plays the sound it
rendered for its work length (the record; the tail rendered after it is never played), faded out
over at most 10 ms so that its very last sample is zero; where a kick has decayed to exactly
nothing earlier, the render ends there. The sounding end of a render is its last sample that is
not zero. A render fails its length when:
  - it has no sample that is not zero (silent);
  - its last sample sounds although its last 10 ms are quiet, or louder than the instrument leaves
    a loud end unfaded: the record went on past the work length, as a record of a slower tempo's
    8 bars does;
  - it ends earlier than its work length less the fade, within the fade of 8 bars at another
    tempo (20, 60 or 120 BPM, or a tempo of the run): a record made at the wrong tempo, e.g. one
    that ends at 16 s where 8 bars at 60 BPM are 32 s;
  - it ends earlier and some other render of the same row (the other order, the other build)
    sounds on past it: a cut render whose length matches no tempo of ours.
A kick that decays to exactly nothing before its work length ends (the snares) ends at the same
sample in every render of its row, far from any 8-bar length, and passes.

Refused. A sound whose own buffers would hold more than the render bound (src/devices/chain/render_bound.h)
is not rendered: the instrument plays nothing (an older build may play a render it made at other
settings) and shows a notice that our host does not see. The script works the row's sound memory out from its chain's
nesting as the bound does; a render that fails its length in a row beyond the bound counts as
refused rather than silent or wrong length.

Account. What the render holds at its height, as render_bound.h counts it (AccountBytes): the sound's
own buffers, the stage work of the device whose render holds most beside them (its lanes that follow
curves, and its type's own buffers: an equaliser's transform of the whole signal, a filter's
coefficients when its lanes follow curves, an oscillator's or an envelope's curve, a sampler's or a
tool's placed audio), and the budgets of the devices' pictures and kept work. A render holds at most
its account and what does not follow the length (the process itself among it); the summary counts
the renders whose peak passes the account by more than ACCOUNT_MARGIN.

Identity. Each render is compared sample for sample (a digest of its samples and, where two
differ, the largest difference and the first sample that differs) with the reference build's
render of the same row in the same order (--reference), and with its own build's render in the
other order.

Cost. The row's account and the peak resident size of the host process in MiB (2^20 bytes), and
its CPU time (user and system) in seconds, for each build.

A line of the table is one row in one order. Its status is the worst of its renders': refused,
silent, wrong length, failed (the host exited with an error), differing (from the reference or the
other order), identical. The summary counts the lines of each status.

  scripts/long-sounds.py --host build/tools/pelvonar-host --bundle build/Pelvonar.vst3 \\
      [--reference old/Pelvonar.vst3 [--reference-host old/pelvonar-host]] \\
      [--sounds "rumb 07,22 devices"] [--rates 96000,192000] [--tempos 60] \\
      [--orders active-first] [--jobs 2]

Exit status: 0 when every line is identical (with its length right), 1 otherwise.
"""

import argparse
import array
import concurrent.futures
import hashlib
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
PRESETS = os.path.join(HERE, "..", "resources", "presets")
SUFFIX = ".ZadrixPelvonarPreset"
EIGHT_BARS = "<ViewLoopLength><SLMOD>8 / 1|1</SLMOD></ViewLoopLength>"
ORDERS = ("restore-first", "active-first")
FACTORY_TEMPOS = (120, 60)
FACTORY_RATES = (44100, 48000, 96000, 192000)
# 8 bars at these tempi are the lengths a record made at the wrong tempo ends at: the rows' own and
# the host's 120 BPM, which an instance assumes until a block tells it otherwise.
KNOWN_TEMPOS = (20, 60, 120)
DEVICE_TYPES = ("QX-OSC", "QX-WD", "QX-WS", "QX-ENV", "QX-EQ", "QX-SMPLR", "QX-PTCH", "QX-SAT", "QX-CLIP",
                "QX-DIST", "QX-ROOM", "QX-TOOL", "QX-DSPR", "QX-MB", "QX-FILT")

# How the instrument ends a record (Processor::FadeTail): an end whose last 10 ms stay below
# -30 dBFS fades over them to zero; a louder one fades over 3 ms unless its last sample is within
# 0.001 of zero, which it leaves as it is.
END_FADE_S = 0.010
QUIET_END = 10 ** (-30 / 20)
NEAR_ZERO = 0.001

# The render bound's arithmetic (render_bound.h): a render of more than MAX_SOUND_BYTES is not made.
# Bytes a sample of record and tail: 8 doubles, 2 more at each nesting level where a device has
# children and 4 more at each where one splits into bands; and 20 a sample of the record for the
# main view's picture. The tail is the chain's (DeviceManager::mTailLength).
MAX_SOUND_BYTES = 2048 * 2 ** 20
TAIL_SAMPLES = 2001
MIB = 2 ** 20
# The budgets of the devices' pictures and of what they keep between renders (kMaxPictureBytes,
# kMaxKeptWorkBytes), and what a render may hold beside its account: the process itself and what does
# not follow the length.
PICTURE_BUDGET = 64 * 2 ** 20
KEPT_BUDGET = 128 * 2 ** 20
ACCOUNT_MARGIN = 256 * 10 ** 6


# ---- the rows ----------------------------------------------------------------------------------

def with_length(text, slmod):
    out, n = re.subn(r"<ViewLoopLength><SLMOD>[^<]*</SLMOD></ViewLoopLength>", slmod, text, count=1)
    if n != 1:
        raise ValueError("no work length in the preset")
    return out


def work_length(text):
    """The preset's work length as stored: ("ms", milliseconds) or ("bars", whole notes)."""
    m = re.search(r"<ViewLoopLength><SLMOD>([^<]*)</SLMOD></ViewLoopLength>", text)
    if not m:
        raise ValueError("no work length in the preset")
    value = m.group(1)
    ms = re.fullmatch(r"([0-9.]+) ms\|2", value)
    if ms:
        return "ms", float(ms.group(1))
    bars = re.fullmatch(r"([0-9]+) / ([0-9]+)\|1", value)
    if bars:
        return "bars", int(bars.group(1)) / int(bars.group(2))
    raise ValueError("a work length of an unknown form: %r" % value)


def seconds_of(length, tempo):
    kind, value = length
    return value / 1000.0 if kind == "ms" else value * 4 * 60.0 / tempo


def devices_element(text):
    start = text.index("<QX-Devices>") + len("<QX-Devices>")
    end = text.rindex("</QX-Devices>")
    return start, end


def first_element(text, tag):
    """The first whole <tag> element of text, without its children."""
    m = re.search(r"<%s>.*?</%s>" % (tag, tag), text, re.S)
    # The element must hold no nested element of its own type for the non-greedy match to be whole.
    if not m or m.group(0).count("<%s>" % tag) != 1:
        return None
    return re.sub(r"<Children>.*</Children>", "", m.group(0), flags=re.S)


def with_id(element, number):
    return re.sub(r"<DeviceID>[^<]*</DeviceID>", "<DeviceID>%016x</DeviceID>" % number, element, count=1)


def nested(outer, inner):
    """outer holding inner as its only child."""
    tag = re.match(r"<(QX-[A-Za-z]+)>", outer).group(1)
    return "<%s><Children>%s</Children>%s" % (tag, inner, outer[len(tag) + 2:])


def twenty_two_devices(presets):
    """Two copies of rumb 07's chain (11 devices each), the second with device ids of its own."""
    text = open(os.path.join(presets, "rumb 07" + SUFFIX)).read()
    start, end = devices_element(text)
    inner = text[start:end]
    copy = re.sub(r"<DeviceID>([0-9a-f]{12})([0-9a-f]{4})</DeviceID>",
                  lambda m: "<DeviceID>%s%04x</DeviceID>" % (m.group(1), int(m.group(2), 16) + 0x100), inner)
    return text[:start] + inner + copy + text[end:]


def parts(presets):
    """razor's text, its oscillator (its first device) and the first equaliser found among the
    factory presets, both without children."""
    eq = None
    for name in sorted(os.listdir(presets)):
        eq = first_element(open(os.path.join(presets, name)).read(), "QX-EQ")
        if eq:
            break
    if eq is None:
        raise ValueError("no factory preset holds an equaliser")
    text = open(os.path.join(presets, "razor" + SUFFIX)).read()
    start, end = devices_element(text)
    if not text[start:end].startswith("<QX-OSC>"):
        raise ValueError("razor does not start with an oscillator")
    oscillator = first_element(text[start:end], "QX-OSC")
    if oscillator is None:
        raise ValueError("razor does not start with a whole oscillator")
    return text, oscillator, eq


def with_devices(text, devices):
    start, end = devices_element(text)
    return text[:start] + devices + text[end:]


def equalisers(presets, count):
    """razor's oscillator followed by count equalisers, each with a device id of its own."""
    text, oscillator, eq = parts(presets)
    return with_devices(text, oscillator + "".join(with_id(eq, 0xe0000000 + i) for i in range(count)))


def columns(presets, count, depth):
    """count columns side by side, each razor's oscillator holding an equaliser that holds the
    next, depth devices deep."""
    text, oscillator, eq = parts(presets)
    body = ""
    for c in range(count):
        column = with_id(eq, 0xe1000000 + c * depth + depth - 1)
        for level in range(depth - 2, 0, -1):
            column = nested(with_id(eq, 0xe1000000 + c * depth + level), column)
        body += nested(with_id(oscillator, 0xe1000000 + c * depth), column)
    return with_devices(text, body)


def pairs(presets, count):
    """count times razor's oscillator followed by an equaliser, one after the other."""
    text, oscillator, eq = parts(presets)
    return with_devices(text, "".join(with_id(oscillator, 0xe2000000 + 2 * i) + with_id(eq, 0xe2000001 + 2 * i)
                                      for i in range(count)))


def nesting_levels(text):
    """(levels where some device has children, levels where some device splits into bands), as the
    chain counts them for the bound."""
    start, end = devices_element(text)
    wet, bands = set(), set()
    stack = []  # per open device: [depth, has a child device]
    for m in re.finditer(r"<(/?)(%s)>" % "|".join(DEVICE_TYPES), text[start:end]):
        if m.group(1):
            depth, has_children = stack.pop()
            tag = m.group(2)
            if tag == "QX-MB":
                bands.add(depth)
            elif has_children:
                wet.add(depth)
        else:
            if stack:
                stack[-1][1] = True
            stack.append([len(stack), False])
    return len(wet), len(bands)


def sound_bytes(record, levels):
    wet, bands = levels
    return 8 * (8 + 2 * wet + 4 * bands) * (record + TAIL_SAMPLES) + 20 * record


# The equaliser's filter (FixedDataFFT): a transform size for n samples at a rate, and what a
# filtering of n samples holds at most (FilterWorkBytes).
LENGTH_FACTOR = 1.05
LARGEST_KEPT_TRANSFORM = 1 << 17


def fft_size(n, rate):
    x = math.trunc(math.trunc(max(rate / 2.0, float(n))) * LENGTH_FACTOR)
    size = 1 << int(math.ceil(math.log2(x))) if x != 0 else 2
    if size < 4096 + 1:
        size = 4096
    while float(n) > float(size) / LENGTH_FACTOR:
        size *= 2
    return min(size, 1 << 30)


def filter_work(n, rate):
    reference = fft_size(n, rate)
    work = 16 * (reference // 2 + reference // 2 + 1) + 8 * (reference // 2 + 1)
    size = 256
    while size < reference and size < n:
        size *= 2
    while size <= reference:
        if size > LARGEST_KEPT_TRANSFORM:
            work += 16 * (size // 2 + size // 4 + 1)
        size *= 2
    return work


def stage_work(text, record, rate):
    """The most one device's render holds beside the sound's buffers (DeviceDSP::StageWorkBytes): its
    lanes that follow curves (each lane belongs to the innermost device open around it) and its type's
    own work."""
    start, end = devices_element(text)
    length = record + TAIL_SAMPLES
    largest = 0
    stack = []  # per open device: [type, lanes following curves]
    for m in re.finditer(r"<(/?)(%s)>|<UseValue>0</UseValue>" % "|".join(DEVICE_TYPES), text[start:end]):
        if m.group(2) is None:
            if stack:
                stack[-1][1] += 1
        elif not m.group(1):
            stack.append([m.group(2), 0])
        else:
            kind, curves = stack.pop()
            own = {"QX-EQ": filter_work(length, rate), "QX-OSC": 8 * record, "QX-ENV": 8 * record,
                   "QX-SMPLR": 24 * length, "QX-TOOL": 24 * length,
                   "QX-FILT": 40 * length if curves else 0}.get(kind, 0)
            largest = max(largest, own + 8 * record * curves)
    return largest


class Row:
    """One sound at one tempo and rate, at its work length (8 bars or the chain's own)."""

    def __init__(self, name, text, tempo, rate):
        self.name, self.text, self.tempo, self.rate = name, text, tempo, rate
        self.length = work_length(text)
        self.seconds = seconds_of(self.length, tempo)
        self.frames = int(math.floor(self.seconds * rate + 0.5))  # as our host rounds
        self.levels = nesting_levels(text)
        self.bytes = sound_bytes(self.frames, self.levels)
        self.account = self.bytes + stage_work(text, self.frames, rate) + PICTURE_BUDGET + KEPT_BUDGET
        self.path = None

    def beyond_the_bound(self):
        return self.bytes > MAX_SOUND_BYTES


def make_rows(presets, own_length):
    names = sorted(f[:-len(SUFFIX)] for f in os.listdir(presets) if f.endswith(SUFFIX))
    rows = []
    for name in names:
        text = open(os.path.join(presets, name + SUFFIX)).read()
        if not own_length:
            text = with_length(text, EIGHT_BARS)
        rows += [Row(name, text, tempo, rate) for tempo in FACTORY_TEMPOS for rate in FACTORY_RATES]
    if own_length:
        return rows
    for name in ("808", "rumb 07"):
        text = open(os.path.join(presets, name + SUFFIX)).read()
        rows.append(Row(name, with_length(text, EIGHT_BARS), 20, 192000))

    def ms(seconds):
        return "<ViewLoopLength><SLMOD>%.2f ms|2</SLMOD></ViewLoopLength>" % (seconds * 1000)

    chains = [("22 devices", twenty_two_devices(presets), EIGHT_BARS, 48000),
              ("255 equalisers", equalisers(presets, 255), ms(10), 48000),
              ("8x32 nested", columns(presets, 8, 32), ms(16), 96000),
              ("128 pairs", pairs(presets, 128), ms(16), 192000)]
    rows += [Row(name, with_length(text, slmod), 120, rate) for name, text, slmod, rate in chains]
    return rows


# ---- one render --------------------------------------------------------------------------------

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


def frames_of(samples, channels, first, last):
    """Samples of frames first..last-1 as floats, channels interleaved."""
    values = array.array("f")
    values.frombytes(samples[first * 4 * channels:last * 4 * channels])
    if sys.byteorder != "little":
        values.byteswap()
    return values


def sounding_end(samples, channels, chunk=65536):
    """Frames up to and with the last that is not zero; a faded end's last sample may be a
    negative zero, which is zero as well."""
    if not channels:
        return 0
    frame = 4 * channels
    end = (len(samples.rstrip(b"\0")) + frame - 1) // frame
    while end > 0:
        first = max(0, end - chunk)
        values = frames_of(samples, channels, first, end)
        if any(values):
            last = next(i for i in range(len(values) - 1, -1, -1) if values[i])
            return first + last // channels + 1
        end = first
    return 0


class Sound:
    """What a render's samples say of its length."""

    def __init__(self, samples, channels, rate):
        self.channels = channels
        self.frames = len(samples) // (4 * channels) if channels else 0
        self.end = sounding_end(samples, channels)
        self.last = 0.0
        self.quiet_end = True
        if self.end == self.frames and self.frames:
            window = max(1, int(math.ceil(rate * END_FADE_S)))
            tail = frames_of(samples, channels, max(0, self.frames - window), self.frames)
            self.last = max(abs(v) for v in tail[-channels:])
            self.quiet_end = max(abs(v) for v in tail) < QUIET_END


def length_verdict(sound, row, tempi, other_ends):
    """("ok" | "silent" | "wrong length", reason) for a render of row; other_ends: the sounding ends
    of the row's other renders, in frames."""
    rate = row.rate
    fade = int(math.ceil(rate * END_FADE_S)) + 1
    if sound.frames != row.frames:
        return "wrong length", "holds %d samples, not %d" % (sound.frames, row.frames)
    if sound.end == 0:
        return "silent", "silent"
    if sound.end == sound.frames and (sound.quiet_end or sound.last > NEAR_ZERO):
        return "wrong length", "sounds to its last sample unfaded: a record longer than %.3f s" % row.seconds
    if sound.end >= row.frames - fade:
        return "ok", ""
    ends = "ends at %.3f s" % (sound.end / rate)
    if row.length[0] == "bars":
        for tempo in sorted(set(tempi) | set(KNOWN_TEMPOS)):
            other = int(math.floor(seconds_of(row.length, tempo) * rate + 0.5))
            if tempo != row.tempo and other - fade <= sound.end <= other:
                return "wrong length", "%s: %g bars at %d BPM, not %.3f s at %d BPM" % (
                    ends, row.length[1], tempo, row.seconds, row.tempo)
    later = [e for e in other_ends if e > sound.end + fade]
    if later:
        return "wrong length", "%s where another render of the row sounds to %.3f s" % (ends, max(later) / rate)
    return "ok", ""


def difference(a, b, channels):
    """(largest absolute difference, first frame that differs) of two sample strings of one length."""
    chunk = 4 * channels * 16384
    largest, first = 0.0, None
    for at in range(0, len(a), chunk):
        if a[at:at + chunk] == b[at:at + chunk]:
            continue
        x = frames_of(a[at:at + chunk], channels, 0, chunk)
        y = frames_of(b[at:at + chunk], channels, 0, chunk)
        for i, (u, v) in enumerate(zip(x, y)):
            d = abs(u - v)
            if d > largest or (d != d):
                largest = d if d == d else float("inf")
            if first is None and (u != v or struct.pack("<f", u) != struct.pack("<f", v)):
                first = at // (4 * channels) + i // channels
    return largest, first


def render(host, bundle, row, order, out):
    cmd = ["/usr/bin/time", "-f", "%M %U %S", host, "render", bundle, "--out", out, "--rate", str(row.rate),
           "--tempo", str(row.tempo), "--order", order, "--preset", row.path,
           "--notes", "0:36:127:%r" % row.seconds, "--length", "%r" % row.seconds]
    p = subprocess.run(cmd, capture_output=True, text=True)
    result = {"ok": p.returncode == 0, "mib": None, "cpu": None, "error": ""}
    lines = p.stderr.strip().splitlines()
    fields = lines[-1].split() if lines else []
    if len(fields) == 3 and all(re.fullmatch(r"[0-9.]+", f) for f in fields):
        result["mib"] = int(fields[0]) * 1024 / MIB
        result["cpu"] = float(fields[1]) + float(fields[2])
        lines = lines[:-1]
    if not result["ok"] or not os.path.exists(out):
        result["ok"] = False
        result["error"] = (lines or ["exit %d" % p.returncode])[0]
    return result


# ---- a row's renders side by side ----------------------------------------------------------------

STATUSES = ("refused", "silent", "wrong length", "failed", "differing", "identical")


def judge(row, results, builds, tempi):
    """One line per order: the renders' verdicts, their comparisons and the line's status."""
    sounds, samples = {}, {}
    for key, r in results.items():
        if r["ok"]:
            rate, channels, data = read_wav(r["path"])
            samples[key] = (data, channels)
            sounds[key] = Sound(data, channels, rate)
            r["digest"] = hashlib.sha1(data).hexdigest()[:12]
            r["end"] = sounds[key].end / row.rate
    lines = []
    for order in ORDERS:
        if (builds[0], order) not in results:
            continue
        line = {"order": order, "status": "identical", "reasons": {}, "renders": {}}

        def worse(status, reason, who):
            if STATUSES.index(status) < STATUSES.index(line["status"]):
                line["status"] = status
            line["reasons"].setdefault(reason, []).append(who)

        for build in builds:
            r = results[(build, order)]
            line["renders"][build] = r
            if not r["ok"]:
                worse("failed", r["error"], build)
                continue
            others = [s.end for k, s in sounds.items() if k != (build, order)]
            verdict, reason = length_verdict(sounds[(build, order)], row, tempi, others)
            if verdict != "ok" and row.beyond_the_bound():
                verdict, reason = "refused", "%s; the sound would hold %.0f MiB, beyond the bound" % (
                    reason, row.bytes / MIB)
            if verdict != "ok":
                worse(verdict, reason, build)

        def compare(a, b, who):
            if a not in samples or b not in samples:
                return "-"
            if results[a]["digest"] == results[b]["digest"]:
                return "same"
            (x, channels), (y, _) = samples[a], samples[b]
            if len(x) != len(y):
                worse("differing", "%d against %d samples" % (len(x) // (4 * channels), len(y) // (4 * channels)),
                      who)
                return "DIFFERS"
            largest, first = difference(x, y, channels)
            worse("differing", "up to %.3g apart, first at %.6f s" % (largest, first / row.rate), who)
            return "%.1e" % largest

        other = ORDERS[1 - ORDERS.index(order)]
        if len(builds) > 1:
            line["vs_reference"] = compare((builds[0], order), (builds[1], order), "%s against %s" % tuple(builds))
        line["vs_order"] = {b: compare((b, order), (b, other), "%s against %s" % (b, other)) for b in builds}
        lines.append(line)
    return lines


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--host", required=True, help="our host, for --bundle")
    ap.add_argument("--bundle", required=True)
    ap.add_argument("--reference", help="a second bundle to render every row with, for comparison")
    ap.add_argument("--reference-host",
                    help="the host for --reference (default: a pelvonar-host beside it, else --host)")
    ap.add_argument("--presets", default=PRESETS)
    ap.add_argument("--sounds", help="comma-separated sound names (presets, or '22 devices', '255 equalisers', "
                                     "'8x32 nested', '128 pairs')")
    ap.add_argument("--rates", help="comma-separated sample rates (Hz) to keep")
    ap.add_argument("--tempos", help="comma-separated tempi (BPM) to keep")
    ap.add_argument("--orders", default=",".join(ORDERS), help="comma-separated orders to render in")
    ap.add_argument("--own-length", action="store_true",
                    help="the factory presets at their own work lengths, not at 8 bars")
    ap.add_argument("--jobs", type=int, default=2, help="renders at once")
    args = ap.parse_args()

    orders = [o.strip() for o in args.orders.split(",")]
    if any(o not in ORDERS for o in orders):
        ap.error("--orders takes %s" % " and ".join(ORDERS))
    rows = make_rows(args.presets, args.own_length)
    if args.sounds:
        wanted = set(s.strip() for s in args.sounds.split(","))
        unknown = wanted - set(r.name for r in rows)
        if unknown:
            ap.error("no such sound: %s" % ", ".join(sorted(unknown)))
        rows = [r for r in rows if r.name in wanted]
    if args.rates:
        rows = [r for r in rows if r.rate in set(int(x) for x in args.rates.split(","))]
    if args.tempos:
        rows = [r for r in rows if r.tempo in set(int(x) for x in args.tempos.split(","))]
    tempi = sorted(set(r.tempo for r in rows))

    builds = [("new", args.host, args.bundle)]
    if args.reference:
        host = args.reference_host
        if not host:
            beside = os.path.join(os.path.dirname(os.path.abspath(args.reference)), "pelvonar-host")
            host = beside if os.access(beside, os.X_OK) else args.host
        builds.append(("ref", host, args.reference))
    names = [b[0] for b in builds]

    work = tempfile.mkdtemp(prefix="pelvonar-long-")
    for i, row in enumerate(rows):
        row.path = os.path.join(work, "%d%s" % (i, SUFFIX))
        open(row.path, "w").write(row.text)

    header = "%-16s %4s %6s %5s %-13s %6s" % ("sound", "bpm", "rate", "s", "order", "acct")
    for name in names:
        header += " | %s %8s %7s %8s %12s %7s" % (name, "MiB", "CPU s", "ends s", "digest", "vs ord")
    if len(builds) > 1:
        header += " | %7s" % "vs ref"
    header += " | status"
    print(header, flush=True)

    def column(v, form):
        return form % v if v is not None else "-"

    counts = {s: 0 for s in STATUSES}
    above = {name: 0 for name in names}  # renders whose peak passes the account and its margin
    pending, lock = {}, threading.Lock()

    def finish(i):
        row = rows[i]
        results = pending.pop(i)
        for line in judge(row, results, names, tempi):
            text = "%-16s %4d %6d %5.1f %-13s %6.0f" % (row.name, row.tempo, row.rate, row.seconds, line["order"],
                                                         row.account / MIB)
            for name in names:
                r = line["renders"][name]
                if r["mib"] is not None and not row.beyond_the_bound() and \
                        r["mib"] * MIB > row.account + ACCOUNT_MARGIN:
                    above[name] += 1
                text += " | %s %8s %7s %8s %12s %7s" % (
                    name, column(r["mib"], "%.0f"), column(r["cpu"], "%.1f"), column(r.get("end"), "%.3f"),
                    r.get("digest", "-"), line["vs_order"][name])
            if len(builds) > 1:
                text += " | %7s" % line["vs_reference"]
            text += " | %s" % line["status"]
            if line["reasons"]:
                text += " (" + "; ".join("%s: %s" % (" and ".join(who), reason)
                                         for reason, who in line["reasons"].items()) + ")"
            print(text, flush=True)
            counts[line["status"]] += 1
        for r in results.values():
            if os.path.exists(r["path"]):
                os.remove(r["path"])

    def one(i, name, host, bundle, order):
        out = os.path.join(work, "%d-%s-%s.wav" % (i, name, order))
        result = render(host, bundle, rows[i], order, out)
        result["path"] = out
        with lock:
            pending.setdefault(i, {})[(name, order)] = result
            if len(pending[i]) == len(builds) * len(orders):
                finish(i)

    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            futures = [pool.submit(one, i, name, host, bundle, order) for i in range(len(rows))
                       for order in orders for name, host, bundle in builds]
            for f in futures:
                f.result()
    finally:
        shutil.rmtree(work, ignore_errors=True)

    failed = sum(n for s, n in counts.items() if s != "identical")
    print("long sounds: %d rows rendered, %d identical, %d differing, %d silent, %d wrong length, %d refused, "
          "%d failed to render: %s" % (sum(counts.values()), counts["identical"], counts["differing"],
                                       counts["silent"], counts["wrong length"], counts["refused"],
                                       counts["failed"], "failed" if failed else "passed"))
    print("peaks beyond the account and %d MB: %s" % (ACCOUNT_MARGIN // 10 ** 6, ", ".join(
        "%s %d" % (name, above[name]) for name in names)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
