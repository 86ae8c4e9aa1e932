#!/usr/bin/env bash
# The layer check on the tree as it stands, then on a copy with one include
# planted at a time: each wrong-way include is named, each allowed one passes.
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
check="$repo/scripts/check-deps.py"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

if ! out=$("$check" "$repo/src"); then
    echo "FAIL: the tree itself breaks the layer table:"
    echo "$out"
    failures=$((failures + 1))
fi

# file to create or append to | include | expected: ok, or the text the report must hold
cases=(
    "curves/bezier_chain.h|ui/plane.h|src/curves/bezier_chain.h:"
    "framework/x11/x11_input.cpp|foundation/files.h|framework may include: framework"
    "foundation/storage.cpp|theme/zadrix_color.h|foundation may include: framework, foundation"
    "plugin/engine/sync_engine.cpp|ui/hub.h|plugin/engine may include"
    "ui/plane.cpp|plugin/zadrix_pelvonar.h|ui may include"
    "ui/hub.cpp|devices/chain/device_manager.h|ui may include"
    "devices/kick/kick_model.h|ui/plane.h|device may include"
    "devices/kick/kick_render.cpp|curves/editor/curve_editor.h|device may include"
    "devices/kick/kick_editor.h|ui/plane.h|ok"
    "devices/kick/kick_editor.cpp|devices/kick/kick_model.h|ok"
    "devices/chain/device_manager.cpp|theme/editor/theme_editor.h|devices/chain may include"
    "wavetable/wave_table.cpp|ui/plane.h|wavetable may include"
    "wavetable/wave_table_editor.cpp|devices/chain/device.h|ok"
    "browser/file_browser.cpp|devices/chain/device.h|ok"
    "ui/widgets/knob.cpp|curves/data_pixel_bridge.h|ok"
    "plugin/shell/pelvonar_rezi.cpp|plugin/zadrix_pelvonar.h|ok"
)

for c in "${cases[@]}"; do
    IFS='|' read -r file include expect <<<"$c"
    rm -rf "$work/src"
    cp -r "$repo/src" "$work/src"
    mkdir -p "$(dirname "$work/src/$file")"
    printf '#include "%s"\n' "$include" >>"$work/src/$file"
    out=$("$check" "$work/src" 2>&1)
    rc=$?
    if [ "$expect" = ok ]; then
        if [ $rc -ne 0 ]; then
            echo "FAIL: $file including $include was refused:"
            echo "$out"
            failures=$((failures + 1))
        fi
    elif [ $rc -ne 1 ] || ! grep -qF "$include" <<<"$out" || ! grep -qF "$expect" <<<"$out" ||
        ! grep -qF "src/$file:" <<<"$out"; then
        echo "FAIL: $file including $include: expected a report naming it ($expect), got rc $rc:"
        echo "$out"
        failures=$((failures + 1))
    fi
done

[ $failures -eq 0 ] && echo "layer check: all cases as expected"
exit $((failures > 0))
