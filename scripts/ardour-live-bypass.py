#!/usr/bin/env python3
"""Switches the instrument's Bypass in Ardour 7 while its notes play in real time, and checks that
the switch does not click, that nothing of a kick resumes after it and that the next note plays.

A by-hand check (it runs in real time, about half a minute at --rounds 4), not part of CTest, made as
scripts/ardour-live-presets.py is (whose functions it uses): Ardour's headless interpreter
(ardour7-lua) with the "None (Dummy)" backend opens a session with one MIDI track whose instrument
is the bundle, set to a factory preset ("808" unless --preset says), and an audio track records it
while the transport rolls. A note (pitch 36, velocity 127, 0.4 s long) plays every 2 s, from 0.5 s
on, three to a round. In each round the interpreter switches Bypass on 150 ms into the round's first
note and off 450 ms later, while that kick sounds; then on and off again 1.5 and 1.8 s after the
second note, once its kick (1.4 s of "808") has ended. The switch is Ardour's own on/off switch of
the plug-in (--switch processor, what a user's click on the processor does; Ardour turns the
plug-in's Bypass parameter for it), or the plug-in's Bypass parameter set through its control
(--switch parameter). Each switch is made at the first process cycle (--block samples) that starts
at its time or after.

Then, the recording aligned on the notes' starts as the live preset check aligns it:
  step     the largest difference between two neighbouring samples from a cycle before each switch
           on to a cycle before the switch off, and from there to the next note, against the kick's
           own largest (our host's render of the note): each must stay within 1.5 times that;
  silent   how long after the switch on the output fell below -60 dBFS for good (printed only);
  resumes  the peak from the switch off to the next note: the kick that was sounding when Bypass
           went on must not come back (it must stay below -60 dBFS);
  notes    every note is classed against our host's render as the live preset check classes them
           (exact, silent, cut, other) up to the next switch; each must be exact, the notes after a
           switch as much as the first, which no switch came before.

  scripts/ardour-live-bypass.py --bundle build-release/Pelvonar.vst3 \\
      --host build-release/tools/pelvonar-host [--presets resources/presets] [--preset 808] \\
      [--rate 48000] [--block 128] [--rounds 4] [--switch processor|parameter] [--keep]

Exit status: 0 when every step is within the bound, nothing resumes and every note is exact; 1
otherwise or when the run fails (the reason on stderr).
"""

import argparse
import importlib.util
import math
import os
import shutil
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "ardour"))
import ardour_session_render as ardour  # noqa: E402

# The live preset check's functions (its file name is not a module name).
_spec = importlib.util.spec_from_file_location("ardour_live_presets", os.path.join(HERE, "ardour-live-presets.py"))
live = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(live)

FIRST_NOTE = 0.5
NOTE_EVERY = 2.0
NOTES_A_ROUND = 3
NOTE_LENGTH = live.NOTE_LENGTH
# Seconds after a round's first note: Bypass on and off while its kick sounds ...
SOUNDING_ON, SOUNDING_OFF = 0.15, 0.60
# ... and after its second note, once that kick (1.4 s of "808") has ended.
QUIET_ON, QUIET_OFF = NOTE_EVERY + 1.5, NOTE_EVERY + 1.8
STEP_BOUND = live.STEP_BOUND
SILENT_DB = live.SILENT_DB
END_SECONDS = 1.5
MARK = "pelvonar-bypass"


def fail(message):
    sys.stderr.write("ardour live bypass: FAIL: " + message + "\n")
    sys.exit(1)


live.fail = fail


class Switch:
    """Bypass switched on or off at a time of the timeline, and where it was made."""

    def __init__(self, at, on, sounding, note):
        self.at, self.on, self.sounding, self.note = at, on, sounding, note
        self.before = self.after = None  # the transport's sample as the switch was called and returned


def make_plan(rounds):
    """The notes' times and the switches; each switch knows the note it comes after."""
    notes, switches = [], []
    for r in range(rounds):
        first = FIRST_NOTE + r * NOTES_A_ROUND * NOTE_EVERY
        k = len(notes)
        notes += [first + i * NOTE_EVERY for i in range(NOTES_A_ROUND)]
        switches += [Switch(first + SOUNDING_ON, True, True, k), Switch(first + SOUNDING_OFF, False, True, k),
                     Switch(first + QUIET_ON, True, False, k + 1), Switch(first + QUIET_OFF, False, False, k + 1)]
    return notes, switches


def bypass_script(session_dir, uid, rate, block, label, switch, targets, end_sample):
    # The switches are made from the interpreter's own thread, as a user's click is made from
    # Ardour's window: it waits for the transport to reach each switch's sample and prints the
    # transport's sample as it switches and after.
    events = ", ".join("{%d, %s}" % (target, "true" if s.on else "false") for s, target in targets)
    return ardour.new_session_lua(session_dir, "bypass", rate, uid, block) + ardour.KICK_TRACK_LUA + \
        live.RECORDED_INSTRUMENT_LUA + """
local p = plugin:preset_by_label("%(label)s")
if not p or not p.valid or not plugin:load_preset(p) then print("the preset %(label)s did not load"); os.exit(1) end
-- The plug-in's Bypass parameter: the control (counted as set_plugin_insert_param counts them) whose
-- parameter is named so.
local port = -1
for n = 0, plugin:parameter_count() - 1 do
  local id, refs = plugin:nth_parameter(n, false)
  if refs[2] and plugin:parameter_is_input(id) and plugin:parameter_label(id) == "Bypass" then port = n end
end
print("%(mark)s bypass control " .. port)
local function act(e)
  local on = e[2]
  if "%(switch)s" == "processor" then
    insert:enable(not on)
    return insert:enabled() == not on
  end
  if port < 0 then print("no Bypass parameter"); os.exit(1) end
  return ARDOUR.LuaAPI.set_plugin_insert_param(insert, port, on and 1 or 0)
end
local events = { %(events)s }
""" % {"label": label, "switch": switch, "events": events, "mark": MARK} + \
        live.rolled_lua("events", "switch", MARK, end_sample)


def peak(channels, start, end):
    return max((abs(v) for channel in channels for v in channel[max(start, 0):max(end, 0)]), default=0.0)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bundle", required=True)
    ap.add_argument("--host", required=True, help="our host, pelvonar-host")
    ap.add_argument("--presets", default=os.path.join(HERE, "..", "resources", "presets"),
                    help="the factory presets' folder (default: the repository's)")
    ap.add_argument("--preset", default="808", help="the factory preset that plays (default %(default)s)")
    ap.add_argument("--rate", type=int, default=48000, help="the session's sample rate (default %(default)d)")
    ap.add_argument("--block", type=int, default=128, help="Ardour's process cycle in samples (default %(default)d)")
    ap.add_argument("--rounds", type=int, default=4, help="how many rounds of switches, 6 s each (default %(default)d)")
    ap.add_argument("--switch", choices=("processor", "parameter"), default="processor",
                    help="Ardour's on/off switch of the plug-in, or the Bypass parameter's control")
    ap.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = ap.parse_args()
    if args.rate <= 0 or args.block <= 0 or args.rounds < 1:
        fail("--rate, --block and --rounds must be positive")
    for tool in (ardour.SCANNER, ardour.LUA):
        if not os.access(tool, os.X_OK):
            fail(tool + " is missing: install Debian's 'ardour' package (scripts/install-deps.sh --test)")
    rate = args.rate
    document = os.path.join(args.presets, args.preset + live.FACTORY_SUFFIX)
    if not os.path.exists(document):
        fail("no factory preset " + document)

    work = tempfile.mkdtemp(prefix="pelvonar-ardour-bypass-")
    try:
        reference = live.host_reference(args, work, args.preset, None, NOTE_EVERY)
        if not live.ends_before(reference, round((QUIET_ON - NOTE_EVERY) * rate)):
            fail("%s sounds on past %.1f s: its Bypass would not be switched while nothing sounds"
                 % (args.preset, QUIET_ON - NOTE_EVERY))
        own = live.largest_step(reference, 0, len(reference[0]))[0]
        times, switches = make_plan(args.rounds)
        note_samples = [math.floor(t * rate) for t in times]
        end_sample = note_samples[-1] + round(END_SECONDS * rate)

        env, home, uid, vendor, plugin_name = ardour.ardour_home(args.bundle, work)
        scripts = os.path.join(home, ".config", "ardour7", "scripts")
        os.makedirs(scripts)
        with open(os.path.join(scripts, "kick_notes.lua"), "w") as f:
            f.write(ardour.kick_notes_script([(t, NOTE_LENGTH) for t in times]))
        label = ardour.load_label(args.preset)
        ardour.write_vst_preset(args, uid, document, args.preset,
                                os.path.join(ardour.user_preset_folder(home, vendor, plugin_name), label), work)

        targets = [(s, math.floor(s.at * rate)) for s in switches]
        session = os.path.join(work, "session")
        text = bypass_script(session, uid, rate, args.block, label, args.switch, targets, end_sample)
        print("ardour live bypass: %s, %d notes over %.0f s in real time, %d switches (%s), block %d"
              % (args.preset, len(times), end_sample / rate, len(switches), args.switch, args.block))
        recording, summary = live.run_rolled(work, "bypass", text, env, session, rate, end_sample, MARK, "switch",
                                             [(s, "on" if s.on else "off") for s in switches])
        references = {args.preset: reference}
        shift = live.recording_shift(recording, note_samples, [args.preset] * len(times), references, rate)

        failures = []
        print("%4s %9s  %-7s %8s  %s" % ("note", "time s", "class", "peak dB", "first mismatch"))
        for k, sample in enumerate(note_samples):
            # The note's second, cut short where the next switch or note comes sooner.
            end = min([s.before for s in switches if s.before > sample] + note_samples[k + 1:k + 2] +
                      [sample + round(NOTE_EVERY * rate)])
            kind, top, first = live.classify(recording, sample + shift, end - sample, reference, None, rate)
            print("%4d %9.3f  %-7s %8.1f  %s" % (k + 1, sample / rate, kind, live.db(top),
                                                "-" if first is None else "%.1f ms" % live.ms(first, rate)))
            if kind != "exact":
                failures.append("note %d at %.3f s is %s, not our host's render of %s"
                                % (k + 1, sample / rate, kind, args.preset))
        print("Bypass on and off (ms after the note, as made): the largest step from a cycle before the switch "
              "on to a cycle before the switch off, and from there to the next note, against the kick's own "
              "largest %.4f; how long after the switch on the output fell silent (below -60 dBFS) for good; the peak "
              "from the switch off to the next note" % own)
        for on, off in zip(switches[0::2], switches[1::2]):
            following = note_samples[on.note + 1]
            steps = [live.largest_step(recording, a.before - args.block + shift, b + shift)
                     for a, b in ((on, off.before - args.block), (off, following))]
            resumed = peak(recording, off.before + shift, following + shift)
            base = note_samples[on.note]
            # How long after the switch on the output went quiet for good (while Bypass is on).
            level = 10 ** (SILENT_DB / 20)
            loud = [i for channel in recording for i in range(on.before + shift, off.before + shift)
                    if abs(channel[i]) >= level]
            quiet = "after %.1f ms" % live.ms(max(loud) + 1 - on.before - shift, rate) if loud else "at once"

            def told(switch, step, at):
                where = "" if at is None else " at %+.1f ms" % live.ms(at - shift - switch.before, rate)
                return "%.4f%s (%.1f x)" % (step, where, step / own if own > 0 else math.inf)

            print("  %-8s on %6.1f: step %s, silent %s; off %6.1f: step %s; after it %s dBFS" % (
                "sounding" if on.sounding else "quiet", live.ms(on.before - base, rate), told(on, *steps[0]), quiet,
                live.ms(off.before - base, rate), told(off, *steps[1]),
                "%.1f" % live.db(resumed) if resumed > 0 else "-inf"))
            what = "the %s switch at %.3f s" % ("sounding" if on.sounding else "quiet", on.before / rate)
            for switch, (step, _) in zip(("on", "off"), steps):
                if step > STEP_BOUND * own:
                    failures.append("%s: a step of %.4f at the switch %s, beyond %.1f x the kick's own %.4f"
                                    % (what, step, switch, STEP_BOUND, own))
            if live.db(resumed) >= SILENT_DB:
                failures.append("%s: sound after the switch off before the next note (peak %.1f dBFS)"
                                % (what, live.db(resumed)))
        print("the recording %s the timeline by %d samples" % ("lags" if shift >= 0 else "leads", abs(shift)))
        print(summary)
        for failure in failures:
            sys.stderr.write("ardour live bypass: FAIL: %s\n" % failure)
        print("ardour live bypass: %s" % ("%d failures" % len(failures) if failures else "passed"))
        sys.exit(1 if failures else 0)
    finally:
        if args.keep:
            print("kept " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
