#!/usr/bin/env python3
"""Renders four kick notes in a headless Ardour 7 session and in our host, and compares the two.

The bundle is installed into a temporary home, Ardour's VST3 scanner registers it, and
ardour7-lua (with the "None (Dummy)" backend) creates a session with one MIDI track whose
instrument is the bundle, fed by a Lua MIDI processor that plays the notes. The session is saved,
the plug-in's stored state is replaced by the given state (optional: a host state file, or one our
host makes from a preset document and parameter values), and a second run loads the session, saves
the instrument's state as an Ardour preset, moves its gain, loads the preset back and exports the
session to a 32-bit float WAV. The export must be finite and not silent, and its
peak and RMS must agree with our host's render of the same notes within 0.5 dB. Every session runs
at one sample rate (--rate, 48 kHz unless given), and our host renders at it too.

Then, in the same run, sounds are loaded through Ardour's preset functions and each is exported at
once, with no time between the load and the export for the plug-in's own idle work: two factory
presets in turn, several times, and a preset that a second instance of the plug-in (on a second
track, without notes) saves with other parameter values. Every such export, from its first sample,
must be our host's render of that preset: neither the sound before the load, nor a mix of the two,
nor the tail of the kick the export before it ended with.

Then the session's tempo is changed between 90 and 140 BPM and the session exported at once, or
after a second of real-time processing, with a sound whose work length is in bars (the factory
"rumb 07" at two bars): every export must be our host's render of that sound at that tempo (--tempo),
not the sound at the tempo before nor a splice of the two. After the last tempo change the session is
exported twice more, each export at once after the one before: Ardour resets the plug-in as its
transport stops after an export, and the next export must still be that sound.

Last, a session of four tracks, each with an instance set to one factory preset through Ardour's
preset functions, is saved and then opened by many fresh processes, each exporting at once: every
export must be the sum of the four instances' sounds. A session load makes the instances one after
another while those made before take in their states; a fault there shows in about one export in ten,
so the runs are many, a few at a time.

Ardour's tools exit 0 when they fail, so every step is checked by its output and its files.
A bundle built with a sanitizer needs its runtime loaded into Ardour's programs first: the
environment variable PELVONAR_ARDOUR_PRELOAD names it (the build sets it); Ardour's own leaks at
exit are not reported then.

Exit status: 0 pass, 1 fail (with the reason on stderr).
"""

import argparse
import base64
import concurrent.futures
import math
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

ARDOUR_LIB = "/usr/lib/ardour7"
SCANNER = os.path.join(ARDOUR_LIB, "ardour-vst3-scanner")
LUA = "/usr/bin/ardour7-lua"
# The sample rate of every session and of our host's renders it is compared with (--rate).
RATE = 48000
SECONDS = 5
# (start, length) in seconds, note 36 at velocity 127.
NOTES = [(0.5, 0.4), (1.5, 0.4), (2.5, 0.4), (3.5, 0.4)]
PITCH, VELOCITY = 36, 127
TOLERANCE_DB = 0.5
# Ardour's format id of "BWAV 32-bit float".
FLOAT_FORMAT_ID = "20b4ab09-6452-4cb3-bd66-b921cdbd2942"
EXPORT_PRESET_ID = "6b7b1a52-0f5e-4c55-9d55-0d7e2c3f0a11"
DONE = "pelvonar-ardour-step-done"
STEP_DONE = "pelvonar-ardour-export-done"
# The preset round trip before the export: the gain parameter is moved to this value (or 6 dB
# above it when the state already plays there) between saving and loading the preset.
GAIN_PARAMETER = 0
MOVED_GAIN_DB = -18.0
ROUND_TRIP_PRESET = "pelvonar round trip"
# The loads exported at once: the first note's stretch of the session, each load a preset file
# made from one of these factory presets, in this order, and at the end the preset a second
# instance saves after the first of them and these parameter values (plain values by index: gain
# +3 dB, velocity sensitivity 30 %, attack 55 %).
LOAD_EXPORT_START, LOAD_EXPORT_SECONDS = NOTES[0][0], 0.7
LOAD_PRESETS = ["808", "thumb"]
LOAD_ORDER = [0, 1, 0, 1]
SECOND_INSTANCE_SETS = {0: 3.0, 1: 30.0, 2: 55.0}
SECOND_INSTANCE_PRESET = "pelvonar second instance"
# An export that plays another sound, even for a few samples, differs by far more than this.
LOAD_TOLERANCE = 1e-4
# A session of several instances, each set to the same factory preset through Ardour's preset
# functions and playing the notes, saved; then fresh processes each open it and export the first
# note's stretch at once. Every export must be the sum of the instances' sounds, our host's render
# of the preset that many times. The processes run a few at a time, as they would on a busy machine.
# The tempo changes exported (tempo in BPM, seconds of real-time processing between the change and
# the export), in order, after the loads, with TEMPO_PRESET at a work length of TEMPO_LENGTH.
TEMPO_CHANGES = [(140, 0), (90, 0), (140, 1), (90, 1)]
# After the last tempo change's export, the session is exported again this many times, each at once
# after the one before: Ardour resets the plug-in between exports (it deactivates and activates it
# as its transport stops), and every export must be the same sound.
EXPORTS_AGAIN = 2
# A sound whose render takes longer than a second (its render at the new tempo is what an export
# waits for) and whose first note differs from one tempo to the other: its curves follow the length.
TEMPO_PRESET = "rumb 07"
TEMPO_LABEL = "pelvonar rumb 07 at two bars"
TEMPO_LENGTH = "<ViewLoopLength><SLMOD>2 / 1|1</SLMOD></ViewLoopLength>"
INSTANCE_TRACKS = 4
INSTANCE_PRESET = "razor"
INSTANCE_RUNS = 25
INSTANCE_RUNS_AT_ONCE = 4


def fail(message):
    sys.stderr.write("ardour render: FAIL: " + message + "\n")
    sys.exit(1)


def notes_lua(notes):
    return ", ".join("{%r, %r}" % n for n in notes)


def kick_notes_script(notes=NOTES):
    # A MIDI processor before the instrument: note on and off at fixed session times, each note
    # (start, length) in seconds.
    return """ardour { ["type"] = "dsp", name = "Kick Notes", category = "Utility", license = "GPLv3",
  author = "Zadrix", description = [[Plays kick notes at fixed times.]] }
function dsp_ioconfig () return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 }, } end
local notes = { %s }
function dsp_run (_, _, n_samples)
  local cnt = 1
  if not Session:transport_rolling () then return end
  local pos = Session:transport_sample ()
  local sr = Session:nominal_sample_rate ()
  for _, n in ipairs (notes) do
    local on = math.floor (n[1] * sr)
    local off = math.floor ((n[1] + n[2]) * sr)
    if on >= pos and on < pos + n_samples then
      midiout[cnt] = { time = on - pos + 1, data = { 0x90, %d, %d } }; cnt = cnt + 1
    end
    if off >= pos and off < pos + n_samples then
      midiout[cnt] = { time = off - pos + 1, data = { 0x80, %d, 0 } }; cnt = cnt + 1
    end
  end
end
""" % (notes_lua(notes), PITCH, VELOCITY, PITCH)


def new_session_lua(session_dir, name, rate, uid, block=None):
    # A new session on the Dummy backend (at `block` frames a cycle when given), and the plug-in's
    # info (Lua: `info`) for the tracks to come.
    lines = ['AudioEngine:set_backend("None (Dummy)", "", "")']
    if block:
        lines.append('if AudioEngine:set_buffer_size(%d) ~= 0 then print("no block size %d"); os.exit(1) end'
                     % (block, block))
    lines += ['local s = create_session("%s", "%s", %d)' % (session_dir, name, rate),
              'if not s then print("no session"); os.exit(1) end']
    if block:
        lines.append('if Session:get_block_size() ~= %d then print("the block is " .. Session:get_block_size()); '
                     'os.exit(1) end' % block)
    lines += ['local info = ARDOUR.LuaAPI.new_plugin_info("%s", ARDOUR.PluginType.VST3)' % uid,
              'if info:isnil() then print("plug-in not found"); os.exit(1) end']
    return "\n".join(lines) + "\n"


# The instrument on a MIDI track named "kick" (Lua: `kick`), which plays the notes of the "Kick Notes"
# processor (kick_notes_script).
KICK_TRACK_LUA = """local tl = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
  ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, "kick",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
if tl:size() ~= 1 then print("no track"); os.exit(1) end
local kick = tl:front()
local gen = ARDOUR.LuaAPI.new_luaproc(Session, "Kick Notes")
if gen:isnil() then print("no note processor"); os.exit(1) end
if not kick:add_processor_by_index(gen, 0, nil, true) then print("note processor not added"); os.exit(1) end
"""


def create_script(session_dir, uid):
    return new_session_lua(session_dir, "kick", RATE, uid) + KICK_TRACK_LUA + """-- A second instance, without notes: it makes the preset the first one loads last.
local second = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
  ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, "second",
  ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
if second:size() ~= 1 then print("no second track"); os.exit(1) end
Session:save_state("", false, false, false, false, false)
print("%(done)s create")
close_session()
""" % {"done": DONE}


def load_label(name):
    return "pelvonar " + name


def export_steps():
    """The exports of the export step, in order; each is the name of its WAV file."""
    return (["kick"] + ["load-%d" % (i + 1) for i in range(len(LOAD_ORDER))] + ["load-second"] +
            [tempo_step(i) for i in range(len(TEMPO_CHANGES))] + [again_step(i) for i in range(EXPORTS_AGAIN)])


def tempo_step(i):
    return "tempo-%d" % (i + 1)


def again_step(i):
    return "again-%d" % (i + 1)


def export_script(session_dir, out_dir, steps):
    # Before the export, the instrument goes through Ardour's own preset functions (a .vstpreset
    # file): its state is saved as a preset, the gain is moved away, and the preset is loaded back;
    # the export must then sound as the state does, at its own gain. Then the loads exported at
    # once (see LOAD_ORDER), each export named "load-N". Only the given steps are made (the ones an
    # earlier run that Ardour killed did not finish); each finished one is printed.
    start = round(LOAD_EXPORT_START * RATE)
    return """AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session("%(dir)s", "kick")
if not s then print("no session"); os.exit(1) end
local function instrument(track)
  local route = Session:route_by_name(track)
  if route:isnil() then return nil end
  for i = 0, 16 do
    local proc = route:nth_plugin(i)
    if proc:isnil() then break end
    local pi = proc:to_insert()
    if not pi:isnil() and pi:type() == ARDOUR.PluginType.VST3 then return pi end
  end
  return nil
end
local insert = instrument("kick")
if not insert then print("the instrument is not on the track"); os.exit(1) end
local plugin = insert:plugin(0)
local steps = {}
for _, name in ipairs({ %(steps)s }) do steps[name] = true end
local function export(name, from, to)
  local se = Session:simple_export()
  se:set_folder("%(out)s")
  if not se:set_preset("%(preset)s") then print("no export preset"); os.exit(1) end
  se:set_name(name)
  se:set_range(from, to)
  if not se:run_export() then print("export " .. name .. " failed"); os.exit(1) end
  print("%(step_done)s " .. name)
end
-- True once changed() holds and two more process cycles have run after it.
local function cycles_after(changed)
  for _ = 1, 2000 do
    if changed() then
      local start = AudioEngine:processed_samples()
      for _ = 1, 2000 do
        if AudioEngine:processed_samples() > start + 2 * Session:get_block_size() then return true end
        ARDOUR.LuaAPI.usleep(5000)
      end
      return false
    end
    ARDOUR.LuaAPI.usleep(5000)
  end
  return false
end

if steps["kick"] then
  local saved = ARDOUR.LuaAPI.get_plugin_insert_param(insert, %(gain)d)
  local record = plugin:save_preset("%(round_trip)s")
  if not record or not record.valid then print("the preset was not saved"); os.exit(1) end
  local moved = saved > %(moved)r and %(moved)r or %(moved)r + 6
  if not ARDOUR.LuaAPI.set_plugin_insert_param(insert, %(gain)d, moved) then print("the gain was not set"); os.exit(1) end
  -- Ardour hands a control's new value to the plug-in in its next process cycle: wait until the
  -- control has taken it, and then for two more cycles, so the plug-in plays the moved gain before
  -- the preset is loaded, as it does when a user moves it.
  if not cycles_after(function () return math.abs(ARDOUR.LuaAPI.get_plugin_insert_param(insert, %(gain)d) - moved) < 1e-3 end) then
    print("the moved gain never reached the plug-in"); os.exit(1)
  end
  local preset = plugin:preset_by_label("%(round_trip)s")
  if not preset or not preset.valid then print("the saved preset is not listed"); os.exit(1) end
  if not plugin:load_preset(preset) then print("the preset did not load"); os.exit(1) end
  print(string.format("%(done)s preset: gain %%.3f saved, %%.3f set, %%.3f loaded", saved, moved,
    ARDOUR.LuaAPI.get_plugin_insert_param(insert, %(gain)d)))
  export("kick", 0, %(samples)d)
end

-- Each load is exported at once: the export's first block comes right after the load returns.
local labels = { %(labels)s }
for i, label in ipairs(labels) do
  local name = string.format("load-%%d", i)
  if steps[name] then
    local p = plugin:preset_by_label(label)
    if not p or not p.valid then print("no preset " .. label); os.exit(1) end
    if not plugin:load_preset(p) then print("the preset " .. label .. " did not load"); os.exit(1) end
    export(name, %(start)d, %(end)d)
  end
end
-- A second instance takes the first preset, other parameter values, and saves itself as a preset;
-- the first instance loads that and exports at once.
if steps["load-second"] then
  local second = instrument("second")
  if not second then print("the second instrument is not on its track"); os.exit(1) end
  local other = second:plugin(0)
  local first = other:preset_by_label(labels[1])
  if not first or not first.valid or not other:load_preset(first) then print("the second instance did not load " .. labels[1]); os.exit(1) end
  local sets = { %(sets)s }
  for index, value in pairs(sets) do
    if not ARDOUR.LuaAPI.set_plugin_insert_param(second, index, value) then print("parameter " .. index .. " was not set"); os.exit(1) end
  end
  if not cycles_after(function ()
    for index, value in pairs(sets) do
      if math.abs(ARDOUR.LuaAPI.get_plugin_insert_param(second, index) - value) > 1e-3 then return false end
    end
    return true
  end) then print("the second instance's values never reached it"); os.exit(1) end
  local made = other:save_preset("%(second)s")
  if not made or not made.valid then print("the second instance's preset was not saved"); os.exit(1) end
  if not plugin:load_preset(made) then print("the second instance's preset did not load"); os.exit(1) end
  export("load-second", %(start)d, %(end)d)
end
-- The tempo changes, each exported at once or after a wait, with a sound whose length is in bars.
local changes = { %(tempi)s }
local loaded = false
local function load_tempo_sound()
  if loaded then return end
  local p = plugin:preset_by_label("%(tempo_label)s")
  if not p or not p.valid or not plugin:load_preset(p) then print("the preset %(tempo_label)s did not load"); os.exit(1) end
  loaded = true
end
local function set_tempo(bpm)
  local tm = Temporal.TempoMap.fetch_writable()
  tm:set_tempo(Temporal.Tempo(bpm, bpm, 4), Temporal.timepos_t(0))
  Temporal.TempoMap.update(tm)
end
local tempo_set = false
for i, change in ipairs(changes) do
  local name = string.format("tempo-%%d", i)
  if steps[name] then
    load_tempo_sound()
    set_tempo(change[1])
    tempo_set = true
    if change[2] > 0 then ARDOUR.LuaAPI.usleep(math.floor(change[2] * 1000000)) end
    export(name, %(start)d, %(end)d)
  end
end
-- The same session exported again, each export at once after the one before. A run that starts
-- here (the one before died in an export) has the session's own sound and tempo: it takes the last
-- change's first.
for i = 1, %(again)d do
  local name = string.format("again-%%d", i)
  if steps[name] then
    load_tempo_sound()
    if not tempo_set then set_tempo(changes[#changes][1]); tempo_set = true end
    export(name, %(start)d, %(end)d)
  end
end
print("%(done)s export")
close_session()
""" % {"dir": session_dir, "out": out_dir, "samples": SECONDS * RATE, "preset": EXPORT_PRESET_ID,
       "done": DONE, "gain": GAIN_PARAMETER, "moved": MOVED_GAIN_DB, "round_trip": ROUND_TRIP_PRESET,
       "labels": ", ".join('"%s"' % load_label(LOAD_PRESETS[i]) for i in LOAD_ORDER),
       "start": start, "end": start + round(LOAD_EXPORT_SECONDS * RATE),
       "sets": ", ".join("[%d] = %r" % kv for kv in sorted(SECOND_INSTANCE_SETS.items())),
       "second": SECOND_INSTANCE_PRESET, "step_done": STEP_DONE, "tempo_label": TEMPO_LABEL,
       "tempi": ", ".join("{%d, %r}" % c for c in TEMPO_CHANGES), "again": EXPORTS_AGAIN,
       "steps": ", ".join('"%s"' % name for name in steps)}


INSTRUMENT_LUA = """local function instrument(track)
  local route = Session:route_by_name(track)
  if route:isnil() then return nil end
  for i = 0, 16 do
    local proc = route:nth_plugin(i)
    if proc:isnil() then break end
    local pi = proc:to_insert()
    if not pi:isnil() and pi:type() == ARDOUR.PluginType.VST3 then return pi end
  end
  return nil
end
"""


def instance_track(i):
    return "instance %d" % (i + 1)


def instances_create_script(session_dir, uid, label):
    # INSTANCE_TRACKS tracks, each with the notes and an instance that loads the preset through
    # Ardour's preset functions; the session is saved with the instances' states.
    return new_session_lua(session_dir, "instances", RATE, uid) + """%(instrument)s
for _, name in ipairs({ %(tracks)s }) do
  local tl = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
    ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, info, nil, nil, 1, name,
    ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
  if tl:size() ~= 1 then print("no track " .. name); os.exit(1) end
  local gen = ARDOUR.LuaAPI.new_luaproc(Session, "Kick Notes")
  if gen:isnil() then print("no note processor"); os.exit(1) end
  if not tl:front():add_processor_by_index(gen, 0, nil, true) then print("note processor not added"); os.exit(1) end
  local insert = instrument(name)
  if not insert then print("the instrument is not on " .. name); os.exit(1) end
  local plugin = insert:plugin(0)
  local preset = plugin:preset_by_label("%(label)s")
  if not preset or not preset.valid then print("no preset %(label)s"); os.exit(1) end
  if not plugin:load_preset(preset) then print("the preset did not load on " .. name); os.exit(1) end
end
Session:save_state("", false, false, false, false, false)
print("%(done)s create")
close_session()
""" % {"done": DONE, "label": label, "instrument": INSTRUMENT_LUA,
       "tracks": ", ".join('"%s"' % instance_track(i) for i in range(INSTANCE_TRACKS))}


def instances_export_script(session_dir, out_dir, name):
    # The session opened in a fresh process and exported at once.
    start = round(LOAD_EXPORT_START * RATE)
    return """AudioEngine:set_backend("None (Dummy)", "", "")
local s = load_session("%(dir)s", "instances")
if not s then print("no session"); os.exit(1) end
local se = Session:simple_export()
se:set_folder("%(out)s")
if not se:set_preset("%(preset)s") then print("no export preset"); os.exit(1) end
se:set_name("%(name)s")
se:set_range(%(start)d, %(end)d)
if not se:run_export() then print("export %(name)s failed"); os.exit(1) end
print("%(done)s export")
close_session()
""" % {"dir": session_dir, "out": out_dir, "preset": EXPORT_PRESET_ID, "name": name, "done": DONE,
       "start": start, "end": start + round(LOAD_EXPORT_SECONDS * RATE)}


def run(cmd, env, what, timeout=600):
    try:
        p = subprocess.run(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=timeout)
    except subprocess.TimeoutExpired:
        fail("%s timed out after %d s" % (what, timeout))
    out = p.stdout.decode("utf-8", "replace")
    return p.returncode, out


# Ardour 7.3 itself dies now and then as an export ends: its engine, its export worker and the
# script's thread tear the export down together (a double free in its export channels or graph).
# It does so with Ardour's own synthesiser and none of our code loaded (10 of 32 runs here, eight at a time),
# so a step that Ardour kills with a signal runs again, from the start, a few times (the export
# step: again with the exports not finished yet, a few times more than it makes). A step that
# ends without its mark any other way fails at once.
ATTEMPTS = 3


def run_lua(script_text, path, env, step, start_over):
    with open(path, "w") as f:
        f.write(script_text)
    for attempt in range(1, ATTEMPTS + 1):
        rc, out = run([LUA, path], env, "ardour7-lua " + step)
        if (DONE + " " + step) in out:
            return out
        if rc >= 0 or attempt == ATTEMPTS:
            break
        sys.stderr.write("ardour render: ardour7-lua %s died by signal %d (attempt %d of %d), again\n"
                         % (step, -rc, attempt, ATTEMPTS))
        start_over()
    fail("ardour7-lua %s did not finish (exit %d):\n%s" % (step, rc, out[-4000:]))


def run_export_steps(session, out_dir, env, work):
    """The export step, its exports one after the other. When Ardour kills a run, the next run
    makes only the exports not finished yet (each export is a chance for Ardour's crash at an
    export's end, and the step makes several). Returns the output of every run."""
    remaining = export_steps()
    path = os.path.join(work, "export.lua")
    outs = []
    attempts = ATTEMPTS + len(remaining)
    for attempt in range(1, attempts + 1):
        with open(path, "w") as f:
            f.write(export_script(session, out_dir, remaining))
        rc, out = run([LUA, path], env, "ardour7-lua export")
        outs.append(out)
        finished = set(re.findall(STEP_DONE + r" (\S+)", out))
        remaining = [name for name in remaining if name not in finished]
        if (DONE + " export") in out and not remaining:
            return "\n".join(outs)
        if rc >= 0 or attempt == attempts:
            break
        sys.stderr.write("ardour render: ardour7-lua export died by signal %d (attempt %d of %d), again "
                         "for %s\n" % (-rc, attempt, attempts, " ".join(remaining)))
        for name in remaining:  # an export the run died in may be partly written
            try:
                os.remove(os.path.join(out_dir, name + ".wav"))
            except FileNotFoundError:
                pass
    fail("ardour7-lua export did not finish (exit %d):\n%s" % (rc, out[-4000:]))


def vst_preset_blob(class_id, state):
    # The VST3 preset file layout that Ardour keeps as a plug-in's stored state: header, the
    # component and controller data (the same bytes: our component is its own controller), and the
    # chunk list.
    header_size = 4 + 4 + 32 + 8
    comp_off = header_size
    cont_off = comp_off + len(state)
    list_off = cont_off + len(state)
    blob = b"VST3" + struct.pack("<i", 1) + class_id.encode("ascii") + struct.pack("<q", list_off)
    blob += state + state
    blob += b"List" + struct.pack("<i", 2)
    blob += b"Comp" + struct.pack("<qq", comp_off, len(state))
    blob += b"Cont" + struct.pack("<qq", cont_off, len(state))
    return blob


def write_vst_preset(args, uid, document, name, preset_path, work):
    """Our host saves the state of the preset document; it is written as an Ardour preset file
    (preset_path with the .vstpreset extension)."""
    made_state = os.path.join(work, name + ".state")
    rc, out = run([args.host, "state", "save", args.bundle, "--out", made_state, "--preset", document],
                  dict(os.environ), "our host's state save of " + name)
    if rc != 0 or not os.path.exists(made_state):
        fail("our host could not save the state of %s (exit %d):\n%s" % (name, rc, out))
    with open(made_state, "rb") as f:
        blob = vst_preset_blob(uid, f.read())
    with open(preset_path + ".vstpreset", "wb") as f:
        f.write(blob)


def state_parameters(state):
    # Our state: a 32-bit length and the state text, then the six parameters' plain values.
    if len(state) < 4:
        fail("the state file is too short")
    length = struct.unpack("<i", state[:4])[0]
    start = 4 + length
    if length < 0 or len(state) < start + 6 * 8:
        fail("the state file holds no parameters after its text")
    return struct.unpack("<6d", state[start:start + 6 * 8])


def put_state_into_session(session_file, class_id, state):
    with open(session_file, "r", encoding="utf-8") as f:
        text = f.read()
    encoded = base64.b64encode(vst_preset_blob(class_id, state)).decode("ascii")
    # The plug-in's <vst3> element holds its state as one <chunk>.
    pattern = re.compile(r"(<vst3\b[^>]*>.*?<chunk>)(.*?)(</chunk>)", re.S)
    new_text, count = pattern.subn(lambda m: m.group(1) + encoded + m.group(3), text, count=1)
    if count != 1:
        fail("no stored plug-in state (<vst3> ... <chunk>) in " + session_file)
    # Beside the chunk Ardour keeps each parameter's plain value twice (the plug-in's port and its
    # control), as they were when the session was saved; a session saved with this state has the
    # state's values there.
    for index, value in enumerate(state_parameters(state)):
        new_text, count = re.subn(r'(<Port id="%d" value=")[^"]*(")' % index,
                                  lambda m: m.group(1) + repr(value) + m.group(2), new_text, count=1)
        if count != 1:
            fail("no stored value of parameter %d in %s" % (index, session_file))
        new_text = re.sub(r'(<Controllable [^>]*value=")[^"]*("[^>]*parameter="%d")' % index,
                          lambda m: m.group(1) + repr(value) + m.group(2), new_text, count=1)
    with open(session_file, "w", encoding="utf-8") as f:
        f.write(new_text)


def remade(folder):
    """Empties a folder: removed and made again."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)


def read_float_wav(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:4] != b"RIFF" or data[8:12] != b"WAVE":
        fail(path + " is not a WAV file")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        cid, size = data[pos:pos + 4], struct.unpack("<I", data[pos + 4:pos + 8])[0]
        body = data[pos + 8:pos + 8 + size]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", body[:16])
        elif cid == b"data":
            samples = body
        pos += 8 + size + (size & 1)
    if not fmt or samples is None:
        fail(path + " has no format or no data")
    tag, channels, rate, _, _, bits = fmt
    if tag == 0xFFFE and len(samples) >= 0:  # extensible: the sub-format decides, float expected
        tag = 3
    if tag != 3 or bits != 32:
        fail("%s is not 32-bit float (format %d, %d bits)" % (path, tag, bits))
    count = len(samples) // 4
    values = struct.unpack("<%df" % count, samples[:count * 4])
    return rate, channels, values


def level(values, path):
    if not values:
        fail(path + " holds no samples")
    peak, total = 0.0, 0.0
    for v in values:
        if not math.isfinite(v):
            fail(path + " holds a sample that is not finite")
        a = abs(v)
        peak = max(peak, a)
        total += v * v
    rms = math.sqrt(total / len(values))
    if peak < 1e-4:
        fail(path + " is silent (peak %.3g)" % peak)
    return 20 * math.log10(peak), 20 * math.log10(rms)


def host_render(args, work, name, made, tempo=120):
    """Our host's render of the loads' note (the first note, at the export's first sample)."""
    path = os.path.join(work, "reference-%s.wav" % name)
    note = "0:%d:%d:%r" % (PITCH, VELOCITY, NOTES[0][1])
    cmd = [args.host, "render", args.bundle, "--out", path, "--rate", str(RATE), "--tempo", str(tempo),
           "--notes", note, "--length", str(LOAD_EXPORT_SECONDS)] + made
    rc, out = run(cmd, dict(os.environ), "our host's render of " + name)
    if rc != 0 or not os.path.exists(path):
        fail("our host's render of %s failed (exit %d):\n%s" % (name, rc, out))
    rate, channels, values = read_float_wav(path)
    if rate != RATE or channels != 2:
        fail("our host's render of %s is not %d Hz stereo" % (name, RATE))
    level(values, path)
    return values


def check_loads(args, work, out_dir, documents):
    """Every export made at once after a load is the loaded sound, from its first sample."""
    references = {name: host_render(args, work, name, ["--preset", documents[name]]) for name in LOAD_PRESETS}
    second = LOAD_PRESETS[LOAD_ORDER[0]]
    sets = []
    for index, value in sorted(SECOND_INSTANCE_SETS.items()):
        sets += ["--set", "%d=%r" % (index, value)]
    references["second"] = host_render(args, work, "second", ["--preset", documents[second]] + sets)
    for tempo in sorted(set(t for t, _ in TEMPO_CHANGES)):
        references["tempo %d" % tempo] = host_render(args, work, "tempo-%d" % tempo,
                                                     ["--preset", documents[TEMPO_LABEL]], tempo)
    if references["tempo 90"] == references["tempo 140"]:
        fail("%s is the same at 90 and 140 BPM: the tempo exports check nothing" % TEMPO_LABEL)
    cases = [("load-%d" % (i + 1), LOAD_PRESETS[k]) for i, k in enumerate(LOAD_ORDER)]
    cases.append(("load-second", "second"))
    cases += [(tempo_step(i), "tempo %d" % t) for i, (t, _) in enumerate(TEMPO_CHANGES)]
    cases += [(again_step(i), "tempo %d" % TEMPO_CHANGES[-1][0]) for i in range(EXPORTS_AGAIN)]
    wrong = []
    for export, name in cases:
        path = os.path.join(out_dir, export + ".wav")
        if not os.path.exists(path):
            fail("no export %s in %s" % (export, os.listdir(out_dir)))
        rate, channels, values = read_float_wav(path)
        reference = references[name]
        if rate != RATE or channels != 2 or len(values) < len(reference):
            fail("%s is %d Hz, %d channels, %d frames; expected %d Hz stereo, %d frames"
                 % (export, rate, channels, len(values) // max(channels, 1), RATE, len(reference) // 2))
        differs = [i for i in range(len(reference)) if abs(values[i] - reference[i]) > LOAD_TOLERANCE]
        largest = max(abs(values[i] - reference[i]) for i in range(len(reference)))
        if differs:
            wrong.append("%s (%s) differs from its sound from frame %d to %d, by up to %.4f"
                         % (export, name, differs[0] // 2, differs[-1] // 2, largest))
        print("ardour load and export at once: %s (%s): largest difference %.2g" % (export, name, largest))
    if wrong:
        fail("exports made right after a load or a tempo change do not play the sound in force:\n  " +
             "\n  ".join(wrong))


def instances_export(session, out_dir, work, env, k):
    """One fresh process opens its own copy of the instances' session and exports at once; a run
    that Ardour kills with a signal is made again from a fresh copy. Returns the export's path."""
    name = "instances-%d" % k
    copy = os.path.join(work, name)
    path = os.path.join(work, name + ".lua")
    with open(path, "w") as f:
        f.write(instances_export_script(copy, out_dir, name))
    for attempt in range(1, ATTEMPTS + 1):
        shutil.rmtree(copy, ignore_errors=True)
        shutil.copytree(session, copy)
        rc, out = run([LUA, path], env, "ardour7-lua " + name)
        wav = os.path.join(out_dir, name + ".wav")
        if (DONE + " export") in out and os.path.exists(wav):
            shutil.rmtree(copy, ignore_errors=True)
            return wav
        if rc >= 0 or attempt == ATTEMPTS:
            break
        sys.stderr.write("ardour render: ardour7-lua %s died by signal %d (attempt %d of %d), again\n"
                         % (name, -rc, attempt, ATTEMPTS))
    fail("ardour7-lua %s did not finish (exit %d):\n%s" % (name, rc, out[-4000:]))


def check_instances(args, work, env, uid, document):
    """A session of several instances of one preset, each export made at once by a fresh process,
    is the sum of the instances' sounds."""
    session = os.path.join(work, "instances")
    out_dir = os.path.join(work, "instances-out")
    os.makedirs(out_dir)
    run_lua(instances_create_script(session, uid, load_label(INSTANCE_PRESET)),
            os.path.join(work, "instances-create.lua"), env, "create",
            lambda: shutil.rmtree(session, ignore_errors=True))
    one = host_render(args, work, INSTANCE_PRESET, ["--preset", document])
    expected = [INSTANCE_TRACKS * v for v in one]
    with concurrent.futures.ThreadPoolExecutor(max_workers=INSTANCE_RUNS_AT_ONCE) as pool:
        exports = list(pool.map(lambda k: instances_export(session, out_dir, work, env, k),
                                range(1, args.instance_runs + 1)))
    wrong = []
    for path in exports:
        rate, channels, values = read_float_wav(path)
        if rate != RATE or channels != 2 or len(values) < len(expected):
            fail("%s is %d Hz, %d channels, %d frames; expected %d Hz stereo, %d frames"
                 % (path, rate, channels, len(values) // max(channels, 1), RATE, len(expected) // 2))
        largest = max(abs(values[i] - expected[i]) for i in range(len(expected)))
        if largest > INSTANCE_TRACKS * LOAD_TOLERANCE:
            wrong.append("%s differs by up to %.4f" % (os.path.basename(path), largest))
    print("ardour instances: %d of %d fresh processes exported %d instances of %s right"
          % (len(exports) - len(wrong), len(exports), INSTANCE_TRACKS, INSTANCE_PRESET))
    if wrong:
        fail("exports of %d instances of %s made at once by a fresh process are not the instances' sum:\n  %s"
             % (INSTANCE_TRACKS, INSTANCE_PRESET, "\n  ".join(wrong)))


def ardour_home(bundle, work):
    """Installs the bundle into a home of its own under work, where Ardour's VST3 scanner registers
    it. Returns the environment Ardour's programs run in (that home, no display, a sanitizer runtime
    preloaded when PELVONAR_ARDOUR_PRELOAD names one), the home, and the plug-in's id, vendor and
    name as the scanner's cache holds them."""
    home = os.path.join(work, "home")
    installed = os.path.join(home, ".vst3", "Pelvonar.vst3")
    shutil.copytree(bundle, installed)
    env = dict(os.environ)
    env["HOME"] = home
    env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
    env["XDG_CACHE_HOME"] = os.path.join(home, ".cache")
    env["XDG_DATA_HOME"] = os.path.join(home, ".local", "share")
    env.pop("DISPLAY", None)
    preload = os.environ.get("PELVONAR_ARDOUR_PRELOAD")
    if preload:
        env["LD_PRELOAD"] = preload
        env["ASAN_OPTIONS"] = "detect_leaks=0:" + os.environ.get("ASAN_OPTIONS", "")
    scan_env = dict(env)
    scan_env["LD_LIBRARY_PATH"] = ARDOUR_LIB

    # The scanner writes the plug-in cache Ardour's plug-in lookup reads.
    rc, out = run([SCANNER, installed], scan_env, "the VST3 scanner", timeout=120)
    if "Found Plugin:" not in out:
        fail("Ardour's VST3 scanner did not accept the bundle (exit %d):\n%s" % (rc, out))
    uid = vendor = plugin_name = None
    for root, _, files in os.walk(os.path.join(home, ".cache")):
        for name in files:
            if name.endswith(".v3i"):
                m = re.search(r'uid="([0-9A-F]{32})" name="([^"]+)" vendor="([^"]+)"',
                              open(os.path.join(root, name)).read())
                if m and not uid:
                    uid, plugin_name, vendor = m.groups()
    if not uid:
        fail("the scanner's cache names no plug-in id")
    return env, home, uid, vendor, plugin_name


def user_preset_folder(home, vendor, plugin_name):
    """The folder where Ardour keeps a VST3 plug-in's user presets (made when missing)."""
    folder = os.path.join(home, ".vst3", "presets", vendor, plugin_name)
    os.makedirs(folder, exist_ok=True)
    return folder


def main():
    global RATE
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--bundle", required=True)
    ap.add_argument("--host", required=True, help="our host, pelvonar-host")
    ap.add_argument("--state", help="a host state file (pelvonar-host state save) the plug-in starts from")
    ap.add_argument("--preset", help="a preset document: make the state with our host from it (in place of --state)")
    ap.add_argument("--set", action="append", default=[], metavar="INDEX=VALUE",
                    help="make the state with our host, these parameters set (in place of --state)")
    ap.add_argument("--presets", required=True,
                    help="the factory presets' folder, which holds LOAD_PRESETS and INSTANCE_PRESET")
    ap.add_argument("--rate", type=int, default=RATE,
                    help="the sample rate of the sessions, their exports and our host's renders (default %(default)d)")
    ap.add_argument("--instance-runs", type=int, default=INSTANCE_RUNS,
                    help="how many fresh processes export the session of several instances")
    ap.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = ap.parse_args()
    if args.rate <= 0:
        fail("--rate must be a positive number of samples a second")
    RATE = args.rate

    for tool in (SCANNER, LUA):
        if not os.access(tool, os.X_OK):
            fail(tool + " is missing: install Debian's 'ardour' package (scripts/install-deps.sh --test)")

    work = tempfile.mkdtemp(prefix="pelvonar-ardour-")
    try:
        env, home, uid, vendor, plugin_name = ardour_home(args.bundle, work)

        scripts = os.path.join(home, ".config", "ardour7", "scripts")
        presets = os.path.join(home, ".config", "ardour7", "export")
        os.makedirs(scripts)
        os.makedirs(presets)
        with open(os.path.join(scripts, "kick_notes.lua"), "w") as f:
            f.write(kick_notes_script())
        with open(os.path.join(presets, "float.preset"), "w") as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<ExportPreset id="%s" name="WAV float">\n'
                    '  <ExportFormat id="%s"/>\n</ExportPreset>\n' % (EXPORT_PRESET_ID, FLOAT_FORMAT_ID))

        made = []  # what made the state: our host's render starts from the same
        if args.preset:
            made += ["--preset", args.preset]
        for s in args.set:
            made += ["--set", s]
        if made and not args.state:
            args.state = os.path.join(work, "start.state")
            cmd = [args.host, "state", "save", args.bundle, "--out", args.state] + made
            rc, out = run(cmd, dict(os.environ), "our host's state save")
            if rc != 0 or not os.path.exists(args.state):
                fail("our host could not save the starting state (exit %d):\n%s" % (rc, out))

        # The presets loaded before the exports at once: preset files in the folder where Ardour
        # keeps a VST3 plug-in's user presets (its vendor and name), made from our host's states.
        vst_presets = user_preset_folder(home, vendor, plugin_name)
        load_documents = {}
        for name in LOAD_PRESETS + [INSTANCE_PRESET]:
            document = os.path.join(args.presets, name + ".ZadrixPelvonarPreset")
            write_vst_preset(args, uid, document, name, os.path.join(vst_presets, load_label(name)), work)
            load_documents[name] = document
        # The sound the tempo changes are exported with: a work length in note values.
        with open(os.path.join(args.presets, TEMPO_PRESET + ".ZadrixPelvonarPreset")) as f:
            text, count = re.subn(r"<ViewLoopLength><SLMOD>[^<]*</SLMOD></ViewLoopLength>", TEMPO_LENGTH,
                                  f.read(), count=1)
        if count != 1:
            fail("the preset %s has no work length" % TEMPO_PRESET)
        document = os.path.join(work, TEMPO_LABEL + ".ZadrixPelvonarPreset")
        with open(document, "w") as f:
            f.write(text)
        write_vst_preset(args, uid, document, TEMPO_LABEL, os.path.join(vst_presets, TEMPO_LABEL), work)
        load_documents[TEMPO_LABEL] = document

        session = os.path.join(work, "session")
        out_dir = os.path.join(work, "out")
        os.makedirs(out_dir)
        run_lua(create_script(session, uid), os.path.join(work, "create.lua"), env, "create",
                lambda: shutil.rmtree(session, ignore_errors=True))
        if args.state:
            with open(args.state, "rb") as f:
                state = f.read()
            put_state_into_session(os.path.join(session, "kick.ardour"), uid, state)
        out = run_export_steps(session, out_dir, env, work)
        round_trip = re.search(DONE + r" preset: (.*)", out)
        if not round_trip:
            fail("the preset round trip did not finish:\n" + out[-4000:])
        print("ardour preset round trip: " + round_trip.group(1))

        exported = [os.path.join(out_dir, "kick.wav")]
        if not os.path.exists(exported[0]):
            fail("no export kick.wav in %s, found %s" % (out_dir, os.listdir(out_dir)))
        rate, channels, values = read_float_wav(exported[0])
        if rate != RATE or channels != 2:
            fail("the export is %d Hz with %d channels, expected %d Hz stereo" % (rate, channels, RATE))
        if len(values) < channels * SECONDS * RATE * 0.99:
            fail("the export is %d frames long, expected %d" % (len(values) // channels, SECONDS * RATE))
        ardour_peak, ardour_rms = level(values, exported[0])

        reference = os.path.join(work, "host.wav")
        notes = ",".join("%r:%d:%d:%r" % (start, PITCH, VELOCITY, length) for start, length in NOTES)
        cmd = [args.host, "render", args.bundle, "--out", reference, "--rate", str(RATE), "--notes", notes,
               "--length", str(SECONDS)]
        # From the preset and the parameters themselves rather than from the state made of them, so
        # a state that lost part of the preset on its way shows as a difference.
        cmd += made if made else (["--state", args.state] if args.state else [])
        rc, out = run(cmd, dict(os.environ), "our host's render")
        if rc != 0 or not os.path.exists(reference):
            fail("our host's render failed (exit %d):\n%s" % (rc, out))
        _, _, host_values = read_float_wav(reference)
        host_peak, host_rms = level(host_values, reference)

        print("ardour export: peak %.3f dB, RMS %.3f dB" % (ardour_peak, ardour_rms))
        print("our host:      peak %.3f dB, RMS %.3f dB" % (host_peak, host_rms))
        if abs(ardour_peak - host_peak) > TOLERANCE_DB or abs(ardour_rms - host_rms) > TOLERANCE_DB:
            fail("Ardour's export and our host's render differ by more than %.1f dB" % TOLERANCE_DB)
        check_loads(args, work, out_dir, load_documents)
        check_instances(args, work, env, uid, load_documents[INSTANCE_PRESET])
        print("ardour render: passed")
    finally:
        if args.keep:
            print("kept " + work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
