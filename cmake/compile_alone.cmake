# Sources that compile on their own in a unity build (-DPELVONAR_UNITY=ON, see pelvonar_unity in
# Pelvonar.cmake): each gives a name in an unnamed namespace that another file of its target also
# uses, or meets such a name from the file before it. Paths from the project's root; renaming the
# clashing name takes a file off the list.
set(PELVONAR_COMPILE_ALONE
  src/analysis/pitch_curve_analysis.cpp
  src/browser/file_browser.cpp
  src/browser/sort_bar_editor.cpp
  src/curves/editor/curve_transforms.cpp
  src/devices/chain/chain_window_editor.cpp
  src/devices/chain/device_automation_editor.cpp
  src/devices/chain/device_frame_draw_editor.cpp
  src/devices/chain/device_frame_editor.cpp
  src/devices/chain/device_layout_editor.cpp
  src/devices/chain/device_manager.cpp
  src/devices/chain/device_manager_storage.cpp
  src/devices/chain/kept_device.cpp
  src/devices/chain/wave_designer_defaults.cpp
  src/devices/dsp/filter.cpp
  src/devices/equalizer/eq_mouse_editor.cpp
  src/devices/equalizer/eq_panel_editor.cpp
  src/devices/sampler/sampler_editor.cpp
  src/editor/device_page.cpp
  src/editor/widget_gallery.cpp
  src/presets/preset_browser_editor.cpp
  src/presets/preset_strip_editor.cpp
  src/theme/editor/theme_editor_panel.cpp
  src/ui/tables/var_table_layout.cpp
  src/ui/widgets/keyboard_drawing.cpp
  src/ui/widgets/lib_credits.cpp
  tests/devices/dsp/basic_reverb_test.cpp
  tests/devices/dsp/biquad_test.cpp
  tests/devices/dsp/disperser_test.cpp
  tests/devices/dsp/filter_test.cpp
  tests/devices/dsp/fixed_data_fft_test.cpp
  tests/devices/dsp/pitch_shifter2_test.cpp
  tests/theme/theme_files_test.cpp
)
