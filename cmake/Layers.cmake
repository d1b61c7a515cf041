# The layers of src/: every folder, bottom first, with the library it builds
# into and the folders its files may include besides their own. This table is
# the one place the folder lists live: src/, tests/ and bench/ build their
# folders from it, and tools/check_layers.py holds every #include to it
# (docs/architecture.md explains the rows).
#
# Included by the top-level CMakeLists.txt, it sets
#   TUNEWRIGHT_LAYERS                  every folder, bottom first
#   TUNEWRIGHT_CORE_LAYERS             the folders of tunewright_core (no GUI)
#   TUNEWRIGHT_UI_LAYERS               the folders of tunewright_ui
#   TUNEWRIGHT_LAYER_<folder>_INCLUDES the folders <folder> may include
# and writes the table to <build>/layers.json for the check. Run as a script,
#   cmake -DTUNEWRIGHT_LAYERS_JSON=<file> -P cmake/Layers.cmake
# it only writes the table, so the check runs without a configured build.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.22)
endif()

set(TUNEWRIGHT_LAYERS)
set(TUNEWRIGHT_CORE_LAYERS)
set(TUNEWRIGHT_UI_LAYERS)
set(TUNEWRIGHT_LAYER_USERS)

# tunewright_layer(<folder> CORE|UI [INCLUDES <folder>...])
# A folder may include only folders declared before it, so the table cannot
# loop, and the core library never reaches into the user interface.
macro(tunewright_layer name library)
  cmake_parse_arguments(_layer "" "" "INCLUDES" ${ARGN})
  foreach(_below ${_layer_INCLUDES})
    if(NOT _below IN_LIST TUNEWRIGHT_LAYERS)
      message(FATAL_ERROR "Layers.cmake: ${name} includes ${_below}, which is not a layer below it")
    endif()
    if("${library}" STREQUAL "CORE" AND _below IN_LIST TUNEWRIGHT_UI_LAYERS)
      message(FATAL_ERROR "Layers.cmake: ${name} is in the core library and may not include ${_below}")
    endif()
  endforeach()
  if("${library}" STREQUAL "CORE")
    list(APPEND TUNEWRIGHT_CORE_LAYERS ${name})
  elseif("${library}" STREQUAL "UI")
    list(APPEND TUNEWRIGHT_UI_LAYERS ${name})
  else()
    message(FATAL_ERROR "Layers.cmake: ${name} must be CORE or UI, not ${library}")
  endif()
  list(APPEND TUNEWRIGHT_LAYERS ${name})
  set(TUNEWRIGHT_LAYER_${name}_INCLUDES ${_layer_INCLUDES})
endmacro()

# A program outside src/ that builds on the layers: its folder and what it may include.
macro(tunewright_layer_user path)
  cmake_parse_arguments(_layer "" "" "INCLUDES" ${ARGN})
  list(APPEND TUNEWRIGHT_LAYER_USERS ${path})
  set(TUNEWRIGHT_LAYER_USER_${path}_INCLUDES ${_layer_INCLUDES})
endmacro()

#                folder        library  may include
tunewright_layer(platform      CORE)
tunewright_layer(audio         CORE     INCLUDES platform)
tunewright_layer(document      CORE)
tunewright_layer(lyricio       CORE     INCLUDES platform document)
tunewright_layer(persistence   CORE     INCLUDES platform document audio)
tunewright_layer(presentation  CORE     INCLUDES document audio)
tunewright_layer(analysis      CORE     INCLUDES platform audio document)
tunewright_layer(align         CORE     INCLUDES platform audio document analysis)
tunewright_layer(app           CORE     INCLUDES platform audio document lyricio persistence presentation analysis align)
tunewright_layer(ui            UI       INCLUDES app presentation document audio)
tunewright_layer(shell         UI       INCLUDES platform app ui)

tunewright_layer_user(tools/cli         INCLUDES ${TUNEWRIGHT_CORE_LAYERS})

function(_tunewright_json_list out)
  set(_items)
  foreach(_item ${ARGN})
    list(APPEND _items "\"${_item}\"")
  endforeach()
  list(JOIN _items ", " _joined)
  set(${out} "[${_joined}]" PARENT_SCOPE)
endfunction()

function(tunewright_write_layers_json file)
  set(_rows)
  foreach(_name ${TUNEWRIGHT_LAYERS})
    if(_name IN_LIST TUNEWRIGHT_UI_LAYERS)
      set(_library ui)
    else()
      set(_library core)
    endif()
    _tunewright_json_list(_includes ${TUNEWRIGHT_LAYER_${_name}_INCLUDES})
    list(APPEND _rows "    {\"folder\": \"${_name}\", \"library\": \"${_library}\", \"includes\": ${_includes}}")
  endforeach()
  list(JOIN _rows ",\n" _layers)
  set(_rows)
  foreach(_path ${TUNEWRIGHT_LAYER_USERS})
    _tunewright_json_list(_includes ${TUNEWRIGHT_LAYER_USER_${_path}_INCLUDES})
    list(APPEND _rows "    {\"path\": \"${_path}\", \"includes\": ${_includes}}")
  endforeach()
  list(JOIN _rows ",\n" _users)
  file(CONFIGURE OUTPUT "${file}" CONTENT "{\n  \"layers\": [\n${_layers}\n  ],\n  \"users\": [\n${_users}\n  ]\n}\n" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT TUNEWRIGHT_LAYERS_JSON)
    message(FATAL_ERROR "Usage: cmake -DTUNEWRIGHT_LAYERS_JSON=<file> -P cmake/Layers.cmake")
  endif()
  tunewright_write_layers_json("${TUNEWRIGHT_LAYERS_JSON}")
else()
  tunewright_write_layers_json("${CMAKE_BINARY_DIR}/layers.json")
endif()
