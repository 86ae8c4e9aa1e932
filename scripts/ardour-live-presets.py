#!/usr/bin/env python3
"""Loads presets into the instrument in Ardour 7 while its loop plays in real time, and checks that
every note sounds.

A by-hand check (it runs in real time, about two minutes), not part of CTest. Ardour's
headless interpreter (ardour7-lua) with the "None (Dummy)" backend, which runs in real time, opens
a session with one MIDI track whose instrument is the bundle (installed and scanned as
tests/ardour/ardour_session_render.py does), playing a 4 s loop: notes (pitch 36, velocity 127,
0.4 s long) at 0.5, 1.5 and 2.5 s of every 4 s, from a note processor before the instrument, along
the timeline (so the recording is one take). An audio track fed by the instrument's track records
it, record-armed, while the transport rolls.

While it plays, the interpreter loads presets through Ardour's preset functions (what a user's
preset menu does; it calls the plug-in's setState): factory presets in turn (--loads of them), each
a few ms before a note, the offsets spread over 4 to 200 ms; then the preset in force again, 40 ms
before each of --reloads notes. Every note after a load is followed by one without a load. The
interpreter watches the transport's position and loads in the last process cycle (--block samples)
that starts no later than the note's time less the offset: each load is made between its offset and
a cycle more before its note. The offsets made are printed.

Then each note's second is cut out of the recording (up to the next load, if one comes sooner),
aligned on the note's start (Ardour places a take a little after the timeline, the same for every
note: the kicks' onsets show by how much), and the note classed against our host's render of the
preset in force at that moment (pelvonar-host render, one note):
  exact    the render, sample for sample;
  close    the render of the preset before the load and then, after a switch of at most 50 ms,
           the render in force (a note that starts before the new render is ready plays the
           sound before it and crossfades into the new one), or the sound before throughout;
  silent   the note's second peaks below -60 dBFS;
  cut      the kick starts, then a 50 ms stretch of it falls below -60 dBFS RMS while the render in
           force is still above -30 dBFS there;
  other    none of these: the first sample that differs from the render in force is printed.
The factory presets loaded are those whose kick has ended before the next note (drawn by --seed),
so that every note starts from silence and its second is one note of our host's render.
A line is printed for each note (its time, how long before it the last load before it was made,
the preset in force, its class, its peak, its first mismatch), then the loads made, and a summary:
the classes of the notes after a load and of those with none before them, and how many notes after
a load were silent or cut at each offset aimed.

Then, with notes 2 s apart (a kick of 1.4 s ends before the next), presets are loaded while a kick
sounds, at another gain than the one in force (GAIN_CASES, --gain-rounds times): a user's preset
stores the gain it was saved at, so presets are made from factory ones with their Gain parameter
(our host's state save with --set: the state's text, then the six parameters' plain values) at
-12 or +6 dB; "thumb" at -12 dB sounds and "808" at 0 dB is loaded 150 ms into its note, and so on;
and twice the gain in force is the host's: Ardour's control of the Gain parameter is set to -12 dB
while nothing sounds, and a preset stored at 0 dB is loaded into the next note. For each such load
the largest step between two neighbouring samples of the recording, from a cycle before the load to
the next note, is printed against the kicks' own largest (the largest step of our host's renders of
the sounding and the loaded sound, at their gains): it must be within 1.5 times that, and the next
note must be the loaded sound alone (exact).

  scripts/ardour-live-presets.py --bundle build-release/Pelvonar.vst3 \\
      --host build-release/tools/pelvonar-host [--presets resources/presets] [--rate 48000] \\
      [--seed 1] [--loads 14] [--reloads 15] [--block 128] [--gain-rounds 1] [--keep]

Exit status: 0 when no note is silent or cut, no load while a kick sounds steps it beyond the bound
and every note after such a load is exact; 1 otherwise or when the run fails (the reason on stderr).
"""

import argparse
import concurrent.futures
import glob
import math
import os
import random
import re
import shutil
import statistics
import sys
import tempfile
import time

# The CI test's functions, without leaving a bytecode cache in the test's folder.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "ardour"))
import ardour_session_render as ardour  # noqa: E402

LOOP_SECONDS = 4.0
NOTE_STARTS = [0.5, 1.5, 2.5]  # seconds into the loop
NOTE_LENGTH = 0.4
# Each note is judged over this much of the recording from its start (less when a load comes
# sooner), and a factory preset whose kick sounds on past it is not loaded.
NOTE_WINDOW = 1.0
LOAD_OFFSETS_MS = [4, 10, 20, 40, 80, 120, 200]
RELOAD_OFFSET_MS = 40
# Before the transport rolls, the starting preset has this long to be rendered.
START_WAIT_SECONDS = 3.0
# The notes after the last load's note play on for this long, so the last note is not cut short.
END_SECONDS = 1.5
SILENT_DB = -60.0
CUT_WINDOW_SECONDS, CUT_STEP_SECONDS = 0.05, 0.01
SOUNDING_DB = -30.0
# Our host's render and Ardour's recording of the same note differ by less than this (the tolerance
# of the CI test's loads).
TOLERANCE = ardour.LOAD_TOLERANCE
# A note that starts before the new render is handed over plays the sound before the load and then
# crossfades into the new one: one such switch was seen to take 36 ms at 48 kHz.
SWITCH_MS = 50.0
# Loads made while a kick sounds, of sounds at other gains than the one in force: a user's presets
# store the gain they were saved at, and a user turns the gain with the host's control of it. These
# come after the loop, with notes of their own, far enough apart for a kick of 1.4 s ("808") to end
# before the next: for each case, while nothing sounds, the sounding preset is loaded (and, for a
# case of the host's control, the control is then set to its gain); then a note, into which the
# loaded preset is loaded `ms` after its start; then a note of the loaded preset alone. A sound is
# (factory preset, gain in dB); a gain other than 0 dB is a preset made from the factory one with
# its Gain stored there, or the control's value.
GAIN_CASES = [
    # (sounding sound, its gain set by "preset" or "control", loaded sound, ms into the note)
    (("thumb", -12.0), "preset", ("808", 0.0), 150),
    (("808", 0.0), "preset", ("thumb", -12.0), 150),
    (("808", 0.0), "preset", ("808", 6.0), 150),
    (("808", 6.0), "preset", ("808", 0.0), 40),
    (("thumb", -12.0), "control", ("808", 0.0), 150),
    (("808", -12.0), "control", ("808", 0.0), 150),
]
# A case's second note comes this long after its first; the next case's sounding preset is loaded
# this long after that (the kicks have ended), the control set this long after the load, and the
# first note comes this long after the load.
GAIN_NOTE_GAP, GAIN_PREPARE_SECONDS, GAIN_CONTROL_SECONDS, GAIN_LEAD_SECONDS = 2.0, 1.6, 0.3, 0.8
GAIN_PARAMETER = ardour.GAIN_PARAMETER
# A load while a kick sounds must not step the sound further from one sample to the next than this
# many times the kicks' own largest step (our host's renders of the two sounds at their gains).
STEP_BOUND = 1.5
MARK = "pelvonar-live"
CLASSES = ("exact", "close", "silent", "cut", "other")
FACTORY_SUFFIX = ".ZadrixPelvonarPreset"


def fail(message):
    sys.stderr.write("ardour live presets: FAIL: " + message + "\n")
    sys.exit(1)


def note_time(k):
    return (k // len(NOTE_STARTS)) * LOOP_SECONDS + NOTE_STARTS[k % len(NOTE_STARTS)]


def db(value):
    return 20 * math.log10(value) if value > 0 else -math.inf


class Load:
    """One preset load aimed at offset_ms before note `note`, and where it was made. A load of the
    gain cases is aimed at a time of its own (`at`, in seconds) instead: `kind` "prepare" before a
    case's first note, "gain" while it sounds; kind "control" is no load but the host's gain control
    set to `value` dB, after which `preset` (the sound with that gain) is in force."""

    def __init__(self, note, preset, offset_ms, reload, kind=None, at=None, value=None, case=None):
        self.note, self.preset, self.offset_ms, self.reload = note, preset, offset_ms, reload
        self.kind = kind or ("reload" if reload else "load")
        self.at, self.value, self.case = at, value, case
        self.before = self.after = None  # the transport's sample as the load was called and returned


def sound_name(sound):
    """A sound's name: the factory preset's, with its gain when that is not 0 dB."""
    name, gain = sound
    return name if gain == 0 else "%s at %+g dB" % (name, gain)


def gain_plan(first_note, after, rounds):
    """The gain cases' loads and control sets, `rounds` times over, and their notes' times: the first
    of them is note `first_note`, and the first load is made GAIN_PREPARE_SECONDS after the time
    `after` (the last note before)."""
    plan, times = [], []
    for _ in range(rounds):
        for case in GAIN_CASES:
            sounding, how, loaded, offset_ms = case
            prepare = (times[-1] if times else after) + GAIN_PREPARE_SECONDS
            a = first_note + len(times)
            times += [prepare + GAIN_LEAD_SECONDS, prepare + GAIN_LEAD_SECONDS + GAIN_NOTE_GAP]
            if how == "control":
                plan.append(Load(a, sound_name((sounding[0], 0.0)), None, False, "prepare", prepare, case=case))
                plan.append(Load(a, sound_name(sounding), None, False, "control", prepare + GAIN_CONTROL_SECONDS,
                                 value=sounding[1], case=case))
            else:
                plan.append(Load(a, sound_name(sounding), None, False, "prepare", prepare, case=case))
            plan.append(Load(a, sound_name(loaded), offset_ms, False, "gain", times[-2] + offset_ms / 1000.0,
                             case=case))
    return plan, times


def make_plan(candidates, loads, reloads, seed):
    """The starting preset and the loads: each load's note is followed by a note without one."""
    rng = random.Random(seed)
    if len(candidates) < 2:
        fail("fewer than two factory presets end before the next note")
    series = [rng.choice(candidates)]
    for _ in range(loads):
        series.append(rng.choice([c for c in candidates if c != series[-1]]))
    offsets = (LOAD_OFFSETS_MS * (loads // len(LOAD_OFFSETS_MS) + 1))[:loads]
    rng.shuffle(offsets)
    plan = [Load(2 * i + 1, series[i + 1], offsets[i], False) for i in range(loads)]
    plan += [Load(2 * (loads + j) + 1, series[-1], RELOAD_OFFSET_MS, True) for j in range(reloads)]
    return series[0], plan, 2 * (loads + reloads) + 1


def live_script(session_dir, uid, rate, block, start_label, plan, labels, end_sample):
    # The loads are made from the interpreter's own thread, as a user's preset menu makes them from
    # Ardour's window: it waits for the transport to reach each load's sample (the transport's sample
    # is where the next process cycle starts) and prints the transport's sample as it calls the load
    # and as the load returns. A set of the gain control (no label) is made the same way.
    loads = ", ".join('{%d, "%s", %r}' % (target, labels[load.preset] if load.kind != "control" else "",
                                          load.value if load.kind == "control" else 0.0)
                      for load, target in plan)
    return ardour.new_session_lua(session_dir, "live", rate, uid, block) + ardour.KICK_TRACK_LUA + RECORDED_INSTRUMENT_LUA + """
local function preset(label)
  local p = plugin:preset_by_label(label)
  if not p or not p.valid then print("no preset " .. label); os.exit(1) end
  return p
end
local loads = { %(loads)s }
for _, l in ipairs(loads) do if l[2] ~= "" then l.preset = preset(l[2]) end end
if not plugin:load_preset(preset("%(start)s")) then print("the starting preset did not load"); os.exit(1) end
local function act(l)
  if l[2] == "" then return ARDOUR.LuaAPI.set_plugin_insert_param(insert, %(gain)d, l[3]) end
  return plugin:load_preset(l.preset)
end
""" % {"loads": loads, "start": labels[start_label], "gain": GAIN_PARAMETER} + rolled_lua("loads", "load", MARK, end_sample)


# The instrument on the kick track (`insert`, `plugin`) and the recording of it: an audio track
# ("take") fed by the instrument's track.
RECORDED_INSTRUMENT_LUA = ardour.INSTRUMENT_LUA + """
local insert = instrument("kick")
if not insert then print("the instrument is not on the track"); os.exit(1) end
local plugin = insert:plugin(0)
local al = Session:new_audio_track(2, 2, nil, 1, "take", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
if al:size() ~= 1 then print("no audio track"); os.exit(1) end
local take = al:front()
take:input():disconnect_all(nil)
for i = 0, 1 do
  if take:input():audio(i):connect(kick:output():audio(i):name()) ~= 0 then print("the recording is not connected"); os.exit(1) end
end
"""


def rolled_lua(events, word, mark, end_sample):
    """The run after the set-up: once the starting sound has had its time, the take is armed and the
    transport rolls; for each of the Lua table `events` (each {sample, ...}) the interpreter waits
    for the transport to reach its sample, calls the Lua function act with it, and prints the
    transport's sample as it called and as act returned, under `word`; at `end_sample` the transport
    stops and the session is saved and closed."""
    return """ARDOUR.LuaAPI.usleep(%(start_wait)d)
take:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
Session:maybe_enable_record(false)
ARDOUR.LuaAPI.usleep(200000)
Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
for i, e in ipairs(%(events)s) do
  while Session:transport_sample() < e[1] do ARDOUR.LuaAPI.usleep(500) end
  local before = Session:transport_sample()
  local ok = act(e)
  print(string.format("%(mark)s %(word)s %%d %%d %%d %%s", i, before, Session:transport_sample(), tostring(ok)))
end
while Session:transport_sample() < %(end)d do ARDOUR.LuaAPI.usleep(10000) end
print(string.format("%(mark)s recording %%s xruns %%d", tostring(Session:actively_recording()), Session:get_xrun_count()))
Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
for _ = 1, 1000 do
  if Session:transport_stopped() then break end
  ARDOUR.LuaAPI.usleep(10000)
end
Session:save_state("", false, false, false, false, false)
print("%(mark)s done")
close_session()
""" % {"start_wait": round(START_WAIT_SECONDS * 1e6), "events": events, "word": word, "mark": mark,
       "end": end_sample}


def run_rolled(work, name, text, env, session, rate, end_sample, mark, word, events):
    """Runs a session's Lua text (its run from rolled_lua) in Ardour's interpreter, with its output in
    work/name.out; sets each of `events` (an object and what to call it) `before` and `after`, the
    transport's sample as its call was made and returned. Returns the recording, at least as long
    as the run, and a line that tells how long the run took."""
    script = os.path.join(work, name + ".lua")
    with open(script, "w") as f:
        f.write(text)
    sys.stdout.flush()
    began = time.monotonic()
    rc, out = ardour.run([ardour.LUA, script], env, "ardour7-lua", timeout=end_sample / rate + 300)
    took = time.monotonic() - began
    with open(os.path.join(work, name + ".out"), "w") as f:
        f.write(out)
    if (mark + " done") not in out:
        fail("ardour7-lua did not finish (exit %d):\n%s" % (rc, out[-4000:]))
    made = {int(m.group(1)): m for m in re.finditer(mark + " " + word + r" (\d+) (\d+) (\d+) (\S+)", out)}
    for i, (event, what) in enumerate(events, start=1):
        if i not in made or made[i].group(4) != "true":
            fail("%s %d (%s) was not made:\n%s" % (word, i, what, out[-4000:]))
        event.before, event.after = int(made[i].group(2)), int(made[i].group(3))
    recorded = re.search(mark + r" recording (\S+) xruns (\d+)", out)
    recording = read_recording(session)
    if len(recording[0]) < end_sample:
        fail("the recording holds %.1f s, the run %.1f s" % (len(recording[0]) / rate, end_sample / rate))
    return recording, "ardour7-lua took %.0f s for %.0f s of transport; xruns %s; still recording at the end: %s" % (
        took, end_sample / rate, recorded.group(2) if recorded else "?", recorded.group(1) if recorded else "?")


def gain_state(args, work, sound):
    """Our host's state of a sound at another gain than the factory preset's: the preset with its Gain
    parameter set, as a user's preset saved at that gain holds it (the state's text, then the six
    parameters' plain values). Returns the state's path and its bytes."""
    name, gain = sound
    path = os.path.join(work, sound_name(sound) + ".state")
    cmd = [args.host, "state", "save", args.bundle, "--out", path, "--preset",
           os.path.join(args.presets, name + FACTORY_SUFFIX), "--set", "%d=%r" % (GAIN_PARAMETER, gain)]
    rc, out = ardour.run(cmd, dict(os.environ), "our host's state save of " + sound_name(sound))
    if rc != 0 or not os.path.exists(path):
        fail("our host could not save the state of %s (exit %d):\n%s" % (sound_name(sound), rc, out))
    with open(path, "rb") as f:
        state = f.read()
    stored = ardour.state_parameters(state)[GAIN_PARAMETER]
    if abs(stored - gain) > 1e-6:
        fail("the state of %s stores the gain %r dB" % (sound_name(sound), stored))
    return path, state


def host_reference(args, work, name, state=None, seconds=NOTE_WINDOW + 0.5):
    """Our host's render of one note of the factory preset `name` (or of the host state `state`,
    named `name`), `seconds` long: its two channels."""
    path = os.path.join(work, "reference-%s.wav" % name)
    note = "0:%d:%d:%r" % (ardour.PITCH, ardour.VELOCITY, NOTE_LENGTH)
    cmd = [args.host, "render", args.bundle, "--out", path, "--rate", str(args.rate), "--notes", note,
           "--length", str(seconds)]
    cmd += ["--state", state] if state else ["--preset", os.path.join(args.presets, name + FACTORY_SUFFIX)]
    rc, out = ardour.run(cmd, dict(os.environ), "our host's render of " + name)
    if rc != 0 or not os.path.exists(path):
        fail("our host's render of %s failed (exit %d):\n%s" % (name, rc, out))
    rate, channels, values = ardour.read_float_wav(path)
    if rate != args.rate or channels != 2:
        fail("our host's render of %s is not %d Hz stereo" % (name, args.rate))
    return list(values[0::2]), list(values[1::2])


def ends_before(reference, samples):
    return all(v == 0.0 for channel in reference for v in channel[samples:])


def read_recording(session):
    """The recorded take's two channels (Ardour writes one mono file a channel)."""
    channels = []
    for side in ("L", "R"):
        found = glob.glob(os.path.join(session, "interchange", "*", "audiofiles", "*%" + side + ".wav"))
        if len(found) != 1:
            fail("expected one recorded file of channel %s, found %s" % (side, found))
        rate, count, values = ardour.read_float_wav(found[0])
        if count != 1:
            fail("%s has %d channels, expected one" % (found[0], count))
        channels.append(values)
    return channels


def onset(channels, start, end, level):
    for i in range(max(start, 0), min(end, len(channels[0]))):
        if abs(channels[0][i]) > level or abs(channels[1][i]) > level:
            return i
    return None


def mismatches(recording, at, reference, length):
    """The first and last sample (counted from `at`) where the recording and the reference differ."""
    wrong = []
    for rec, ref in zip(recording, reference):
        ref = list(ref[:length]) + [0.0] * (length - len(ref))
        rec = list(rec[at:at + length]) + [0.0] * (length - len(rec[at:at + length]))
        wrong += [j for j, (x, r) in enumerate(zip(rec, ref)) if abs(x - r) > TOLERANCE]
    return (min(wrong), max(wrong)) if wrong else (None, None)


def rms(channels, start, length):
    total = 0.0
    for channel in channels:
        part = channel[max(start, 0):max(start + length, 0)]
        total += sum(v * v for v in part)
    return math.sqrt(total / (2 * length)) if length > 0 else 0.0


def classify(recording, at, length, now, before, rate):
    """The note's class, its peak in dBFS and its first mismatch with `now` in samples."""
    peak = max(max(abs(v) for v in channel[at:at + length]) for channel in recording)
    first, last = mismatches(recording, at, now, length)
    if db(peak) < SILENT_DB:
        return "silent", peak, first
    if first is None:
        return "exact", peak, first
    if before is not None and before is not now:
        # It starts as the sound before the load (over samples that sound, so a silent start is not
        # taken for it) and, after a short switch, is the sound in force; or it is the sound before
        # throughout.
        first_before, _ = mismatches(recording, at, before, length)
        if first_before is None:
            return "close", peak, first
        began = max((abs(v) for channel in before for v in channel[:first_before]), default=0.0)
        if db(began) > SILENT_DB and last - first_before <= SWITCH_MS / 1000 * rate:
            return "close", peak, first
    window, step = round(CUT_WINDOW_SECONDS * rate), round(CUT_STEP_SECONDS * rate)
    started = onset(recording, at, at + length, 10 ** (SILENT_DB / 20))
    if started is not None:
        for j in range(started - at, length - window + 1, step):
            if db(rms(recording, at + j, window)) < SILENT_DB and db(rms(now, j, window)) > SOUNDING_DB:
                return "cut", peak, first
    return "other", peak, first


def in_force(plan, start, sample):
    """The preset in force at a sample of the timeline: the last one loaded before it."""
    made = [load for load in plan if load.before <= sample]
    return made[-1].preset if made else start


def recording_shift(recording, note_samples, presets, references, rate):
    """How far the recording lags the timeline: Ardour aligns a take by its own latencies, the same
    for every note, so the median over the notes that sound shows it."""
    level = 10 ** (SILENT_DB / 20)
    lags = []
    for sample, name in zip(note_samples, presets):
        begins = onset(references[name], 0, rate, level)
        found = onset(recording, sample - round(0.05 * rate), sample + round(0.1 * rate), level)
        if found is not None and begins is not None:
            lags.append(found - sample - begins)
    return round(statistics.median(lags)) if lags else 0


def ms(samples, rate):
    return samples * 1000.0 / rate


def report(plan, start, note_samples, references, recording, rate, gain_from):
    """Classes every note, prints a line for each and the loads made; returns the count of each
    class among the notes after a load (True), the others (False) and the gain cases' notes (note
    gain_from on: "gain"), the recording's lag and each note's class."""
    presets = [in_force(plan, start, sample) for sample in note_samples]
    shift = recording_shift(recording, note_samples, presets, references, rate)
    counts = {True: dict.fromkeys(CLASSES, 0), False: dict.fromkeys(CLASSES, 0), "gain": dict.fromkeys(CLASSES, 0)}
    kinds = []
    by_offset = {}  # aimed offset in ms: [notes silent or cut, notes]
    print("load ms: how long before the note the last load before it was made (r: the preset in force "
          "again; c: the gain control set)")
    print("%4s %9s %9s  %-18s %-7s %8s  %s" % ("note", "time s", "load ms", "preset in force", "class",
                                              "peak dB", "first mismatch"))
    for k, sample in enumerate(note_samples):
        previous = note_samples[k - 1] if k else 0
        loads = [load for load in plan if previous < load.before <= sample]
        # The note's second, cut short where the next load or note comes sooner.
        end = min([load.before for load in plan if load.before > sample] +
                  note_samples[k + 1:k + 2] + [sample + round(NOTE_WINDOW * rate)])
        before = references[presets[k - 1]] if k else None
        kind, peak, first = classify(recording, sample + shift, end - sample, references[presets[k]], before,
                                     rate)
        counts["gain" if k >= gain_from else bool(loads)][kind] += 1
        kinds.append(kind)
        if loads and loads[-1].kind in ("load", "reload"):
            tally = by_offset.setdefault(loads[-1].offset_ms, [0, 0])
            tally[0] += kind in ("silent", "cut")
            tally[1] += 1
        offset = "-"
        if loads:
            offset = "%.1f%s" % (ms(sample - loads[-1].before, rate),
                                 {"reload": " r", "control": " c"}.get(loads[-1].kind, ""))
        print("%4d %9.3f %9s  %-18s %-7s %8.1f  %s" % (
            k + 1, sample / rate, offset, presets[k], kind, db(peak),
            "-" if first is None else "%.1f ms" % ms(first, rate)))
    print("loads made, ms before their note as aimed / as made (how long the load call took):")
    made = ["%d/%.1f (%.1f)" % (load.offset_ms, ms(note_samples[load.note] - load.before, rate),
                                ms(load.after - load.before, rate)) for load in plan
            if load.kind in ("load", "reload")]
    for i in range(0, len(made), 8):
        print("  " + ", ".join(made[i:i + 8]))
    print("notes after a load silent or cut, by the offset aimed: " + ", ".join(
        "%d ms %d of %d" % (offset, bad, notes) for offset, (bad, notes) in sorted(by_offset.items())))
    print("the recording %s the timeline by %d samples" % ("lags" if shift >= 0 else "leads", abs(shift)))
    return counts, shift, kinds


def largest_step(channels, start, end):
    """The largest difference between two neighbouring samples of a channel over [start, end), and
    the sample where it ends."""
    best, at = 0.0, None
    for channel in channels:
        part = channel[max(start, 0):max(end, 0)]
        for i in range(1, len(part)):
            d = abs(part[i] - part[i - 1])
            if d > best:
                best, at = d, max(start, 0) + i
    return best, at


def gain_report(plan, note_samples, references, recording, rate, block, shift, kinds):
    """For each load of a gain case (made while a kick sounds): the largest step of the recording from
    a cycle before the load to the next note, against the kicks' own largest step (our host's
    renders of the sounding and the loaded sound), and the class of the note after it, which must be
    the loaded sound alone. Prints a line for each; returns what fails."""
    own = {}
    failures = []
    print("loads while a kick sounds (sounding sound, set by a preset or the gain control, -> loaded sound, "
          "ms into the note aimed/made): the largest step from the load to the next note, the kicks' own "
          "largest, and the note after")
    for load in plan:
        if load.kind != "gain":
            continue
        sounding, how, loaded, _ = load.case
        for name in (sound_name(sounding), sound_name(loaded)):
            if name not in own:
                own[name] = largest_step(references[name], 0, len(references[name][0]))[0]
        bound = max(own[sound_name(sounding)], own[sound_name(loaded)])
        a = load.note
        step, at = largest_step(recording, load.before - block + shift, note_samples[a + 1] + shift)
        after = kinds[a + 1:a + 2]
        line = "  %-16s %-7s -> %-16s %3d/%5.1f ms: step %.4f%s (%.1f x the kicks' own %.4f); the note after: %s" % (
            sound_name(sounding), how, sound_name(loaded), load.offset_ms, ms(load.before - note_samples[a], rate),
            step, "" if at is None else " at %+.1f ms" % ms(at - shift - load.before, rate),
            step / bound if bound > 0 else math.inf, bound, ", ".join(after))
        print(line)
        if step > STEP_BOUND * bound:
            failures.append("%s -> %s (%s): a step of %.4f, beyond %.1f x the kicks' own %.4f"
                            % (sound_name(sounding), sound_name(loaded), how, step, STEP_BOUND, bound))
        if any(kind != "exact" for kind in after):
            failures.append("%s -> %s (%s): the note after the load is %s, not the loaded sound alone"
                            % (sound_name(sounding), sound_name(loaded), how, ", ".join(after)))
    return failures


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bundle", required=True)
    ap.add_argument("--host", required=True, help="our host, pelvonar-host")
    ap.add_argument("--presets", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                                                      "resources", "presets"),
                    help="the factory presets' folder (default: the repository's)")
    ap.add_argument("--rate", type=int, default=48000, help="the session's sample rate (default %(default)d)")
    ap.add_argument("--seed", type=int, default=1, help="draws the presets and the order of the offsets")
    ap.add_argument("--loads", type=int, default=14, help="how many factory presets are loaded in turn")
    ap.add_argument("--reloads", type=int, default=15, help="how many times the preset in force is loaded again")
    ap.add_argument("--block", type=int, default=128, help="Ardour's process cycle in samples (default %(default)d)")
    ap.add_argument("--gain-rounds", type=int, default=1,
                    help="how many times the loads at other gains while a kick sounds are made (0: none)")
    ap.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = ap.parse_args()
    if args.rate <= 0 or args.block <= 0 or args.loads < 1 or args.reloads < 0 or args.gain_rounds < 0:
        fail("--rate, --block and --loads must be positive, --reloads and --gain-rounds not negative")
    for tool in (ardour.SCANNER, ardour.LUA):
        if not os.access(tool, os.X_OK):
            fail(tool + " is missing: install Debian's 'ardour' package (scripts/install-deps.sh --test)")
    rate = args.rate

    work = tempfile.mkdtemp(prefix="pelvonar-ardour-live-")
    try:
        # Our host's render of every factory preset's note: the presets loaded are drawn from those
        # that have ended before the next note.
        names = sorted(os.path.basename(p)[:-len(FACTORY_SUFFIX)]
                       for p in glob.glob(os.path.join(args.presets, "*" + FACTORY_SUFFIX)))
        with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
            references = dict(zip(names, pool.map(lambda n: host_reference(args, work, n), names)))
        candidates = [n for n in names if ends_before(references[n], round(NOTE_WINDOW * rate))]
        start, plan, note_count = make_plan(candidates, args.loads, args.reloads, args.seed)
        # The gain cases after the loop's notes.
        gain_from = note_count
        gain_loads, gain_times = gain_plan(gain_from, note_time(note_count - 1), args.gain_rounds)
        plan += gain_loads
        # The sounds at other gains: our host's state of each (a preset file for Ardour where one is
        # loaded) and its render.
        states = {}
        for load in gain_loads:
            for sound in (load.case[0], load.case[2]):
                if sound[1] != 0 and sound_name(sound) not in states:
                    states[sound_name(sound)] = gain_state(args, work, sound)
        # Rendered long enough to show that each has ended before the next load (those at 0 dB again:
        # the same sound, longer).
        for name in set(load.preset for load in gain_loads):
            references[name] = host_reference(args, work, name, states[name][0] if name in states else None,
                                              GAIN_PREPARE_SECONDS + 1.0)
            if not ends_before(references[name], round(GAIN_PREPARE_SECONDS * rate)):
                fail("%s sounds on past %.1f s: its notes would overlap" % (name, GAIN_PREPARE_SECONDS))
        notes = [(note_time(k), NOTE_LENGTH) for k in range(note_count)] + [(t, NOTE_LENGTH) for t in gain_times]
        note_samples = [math.floor(t * rate) for t, _ in notes]  # as the note processor places them
        end_sample = note_samples[-1] + round(END_SECONDS * rate)

        env, home, uid, vendor, plugin_name = ardour.ardour_home(args.bundle, work)
        scripts = os.path.join(home, ".config", "ardour7", "scripts")
        os.makedirs(scripts)
        with open(os.path.join(scripts, "kick_notes.lua"), "w") as f:
            f.write(ardour.kick_notes_script(notes))
        folder = ardour.user_preset_folder(home, vendor, plugin_name)
        labels = {}
        for name in sorted(set([start] + [load.preset for load in plan if load.kind != "control"])):
            labels[name] = ardour.load_label(name)
            if name in states:  # a user's preset: the factory sound with another gain stored
                with open(os.path.join(folder, labels[name]) + ".vstpreset", "wb") as f:
                    f.write(ardour.vst_preset_blob(uid, states[name][1]))
            else:
                ardour.write_vst_preset(args, uid, os.path.join(args.presets, name + FACTORY_SUFFIX), name,
                                        os.path.join(folder, labels[name]), work)

        # The first cycle start past the note's sample less the offset less a cycle; a gain case's
        # load or control set at the first cycle start from its time on.
        targets = [(load, note_samples[load.note] - round(load.offset_ms / 1000 * rate) - args.block + 1)
                   if load.at is None else
                   (load, note_samples[load.note] + round(load.offset_ms / 1000 * rate) if load.kind == "gain"
                    else round(load.at * rate))
                   for load in plan]
        session = os.path.join(work, "session")
        text = live_script(session, uid, rate, args.block, start, targets, labels, end_sample)
        print("ardour live presets: %d notes over %.0f s in real time, %d loads, %d reloads, %d loads while a "
              "kick sounds, block %d, seed %d" % (len(notes), end_sample / rate, args.loads, args.reloads,
                                                  len([l for l in gain_loads if l.kind == "gain"]), args.block,
                                                  args.seed))
        recording, summary = run_rolled(work, "live", text, env, session, rate, end_sample, MARK, "load",
                                        [(load, load.preset) for load in plan])
        counts, shift, kinds = report(plan, start, note_samples, references, recording, rate, gain_from)
        failures = gain_report(plan, note_samples, references, recording, rate, args.block, shift, kinds) \
            if gain_loads else []
        print(summary)

        def summary(c):
            return "%d notes: silent %d, cut %d, fine %d (exact %d, close %d), other %d" % (
                sum(c.values()), c["silent"], c["cut"], c["exact"] + c["close"], c["exact"], c["close"], c["other"])

        print("ardour live presets: after a load %s; with no load before them %s"
              % (summary(counts[True]), summary(counts[False])))
        if gain_loads:
            print("ardour live presets: loads while a kick sounds: %d, the notes of their loops %s"
                  % (len([l for l in gain_loads if l.kind == "gain"]), summary(counts["gain"])))
        for failure in failures:
            sys.stderr.write("ardour live presets: FAIL: %s\n" % failure)
        sys.exit(1 if failures or any(c["silent"] or c["cut"] for c in counts.values()) else 0)
    finally:
        if args.keep:
            print("kept " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
