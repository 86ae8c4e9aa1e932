# pelvonar_add_vst3_bundle(NAME SOURCES ... [DEPS ...] [RESOURCES file ...])
# Builds <build>/<NAME>.vst3/Contents/x86_64-linux/<NAME>.so (hosts insist the
# bundle and the shared object share one name) and copies RESOURCES into
# Contents/Resources at build time. Only the sources' own exports (marked
# default visibility) leave the module.
include_guard(GLOBAL)
set(_pelvonar_vst3_exports ${CMAKE_CURRENT_LIST_DIR}/vst3_exports.map)

function(pelvonar_add_vst3_bundle name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;RESOURCES" ${ARGN})
  set(_bundle ${CMAKE_BINARY_DIR}/${name}.vst3)
  add_library(${name} MODULE ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${name} PRIVATE ${PELVONAR_WARNINGS})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  set_target_properties(${name} PROPERTIES
    PREFIX "" SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY ${_bundle}/Contents/x86_64-linux)
  target_link_options(${name} PRIVATE -Wl,--gc-sections -Wl,--exclude-libs,ALL
                      -Wl,--version-script=${_pelvonar_vst3_exports})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${_pelvonar_vst3_exports})
  # -z defs: an interface id the SDK copy declares but never defines fails
  # here instead of at the host's dlopen. Clang's sanitizers leave their
  # runtime to the executable, so those builds cannot use it.
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (PELVONAR_FUZZ OR PELVONAR_SANITIZE)))
    target_link_options(${name} PRIVATE -Wl,-z,defs)
  endif()

  set(_copied)
  foreach(res ${A_RESOURCES})
    # "source=name" renames; a bare path keeps its file name.
    if(res MATCHES "^(.*)=(.*)$")
      set(_src ${CMAKE_MATCH_1})
      set(_dst ${_bundle}/Contents/Resources/${CMAKE_MATCH_2})
    else()
      get_filename_component(_leaf ${res} NAME)
      set(_src ${res})
      set(_dst ${_bundle}/Contents/Resources/${_leaf})
    endif()
    add_custom_command(OUTPUT ${_dst}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${_bundle}/Contents/Resources
      COMMAND ${CMAKE_COMMAND} -E copy ${_src} ${_dst}
      DEPENDS ${_src} VERBATIM)
    list(APPEND _copied ${_dst})
  endforeach()
  if(_copied)
    add_custom_target(${name}_resources DEPENDS ${_copied})
    add_dependencies(${name} ${name}_resources)
  endif()
  set_property(TARGET ${name} PROPERTY PELVONAR_BUNDLE_DIR ${_bundle})
  add_dependencies(pelvonar_check ${name})
endfunction()
