# The layers of src/: every folder, bottom first, with the library it builds
# into and the folders its files may include besides their own. This table is
# the one place the folder lists live: src/, tests/ and bench/ build their
# folders from it, and tools/check_layers.py holds every #include to it
# (docs/architecture.md explains the rows).
#
# The libraries, bottom first, and the JUCE modules each may use:
#   core   tunewright_core   headless JUCE only (no window, no graphics)
#   app    tunewright_app    the processor; JUCE's GUI modules join here,
#                            because juce::AudioProcessor lives with them
#   ui     tunewright_ui     the editor and its components
#   shell  tunewright_shell  the application's window and quit flow
#
# Included by the top-level CMakeLists.txt, it sets
#   TUNEWRIGHT_LAYERS                  every folder, bottom first
#   TUNEWRIGHT_LIBRARIES               core app ui shell
#   TUNEWRIGHT_<LIBRARY>_LAYERS        the folders of each library (CORE, APP, UI, SHELL)
#   TUNEWRIGHT_LAYER_<folder>_INCLUDES the folders <folder> may include
#   TUNEWRIGHT_LAYER_<folder>_LIBRARY  the library <folder> builds into
#   TUNEWRIGHT_JUCE_HEADLESS_MODULES   the JUCE modules of the headless library
#   TUNEWRIGHT_JUCE_GUI_MODULES        the JUCE modules only app and above use
# and writes the table to <build>/layers.json for the check. Run as a script,
#   cmake -DTUNEWRIGHT_LAYERS_JSON=<file> -P cmake/Layers.cmake
# it only writes the table, so the check runs without a configured build.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.22)
endif()

set(TUNEWRIGHT_JUCE_HEADLESS_MODULES
  juce_core juce_events juce_data_structures
  juce_audio_basics juce_audio_formats juce_audio_devices juce_dsp)
set(TUNEWRIGHT_JUCE_GUI_MODULES
  juce_graphics juce_gui_basics juce_gui_extra juce_audio_processors juce_audio_utils)

set(TUNEWRIGHT_LIBRARIES core app ui shell)
set(TUNEWRIGHT_LAYERS)
foreach(_library ${TUNEWRIGHT_LIBRARIES})
  string(TOUPPER ${_library} _upper)
  set(TUNEWRIGHT_${_upper}_LAYERS)
endforeach()
set(TUNEWRIGHT_LAYER_USERS)

# tunewright_layer(<folder> CORE|APP|UI|SHELL [INCLUDES <folder>...])
# A folder may include only folders declared before it, in its own library or
# one below, so the table cannot loop and no library reaches into one above.
macro(tunewright_layer name library)
  cmake_parse_arguments(_layer "" "" "INCLUDES" ${ARGN})
  string(TOLOWER "${library}" _layer_library)
  if(NOT _layer_library IN_LIST TUNEWRIGHT_LIBRARIES)
    message(FATAL_ERROR "Layers.cmake: ${name} must be in one of ${TUNEWRIGHT_LIBRARIES}, not ${library}")
  endif()
  list(FIND TUNEWRIGHT_LIBRARIES ${_layer_library} _layer_rank)
  foreach(_below ${_layer_INCLUDES})
    if(NOT _below IN_LIST TUNEWRIGHT_LAYERS)
      message(FATAL_ERROR "Layers.cmake: ${name} includes ${_below}, which is not a layer below it")
    endif()
    list(FIND TUNEWRIGHT_LIBRARIES ${TUNEWRIGHT_LAYER_${_below}_LIBRARY} _below_rank)
    if(_below_rank GREATER _layer_rank)
      message(FATAL_ERROR "Layers.cmake: ${name} is in the ${_layer_library} library and may not include ${_below}")
    endif()
  endforeach()
  string(TOUPPER ${_layer_library} _upper)
  list(APPEND TUNEWRIGHT_${_upper}_LAYERS ${name})
  list(APPEND TUNEWRIGHT_LAYERS ${name})
  set(TUNEWRIGHT_LAYER_${name}_INCLUDES ${_layer_INCLUDES})
  set(TUNEWRIGHT_LAYER_${name}_LIBRARY ${_layer_library})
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
tunewright_layer(app           APP      INCLUDES platform audio document lyricio persistence presentation analysis align)
tunewright_layer(ui            UI       INCLUDES app presentation document audio)
tunewright_layer(shell         SHELL    INCLUDES platform app ui)

# The command-line tool is headless: the core library only.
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
    _tunewright_json_list(_includes ${TUNEWRIGHT_LAYER_${_name}_INCLUDES})
    list(APPEND _rows "    {\"folder\": \"${_name}\", \"library\": \"${TUNEWRIGHT_LAYER_${_name}_LIBRARY}\", \"includes\": ${_includes}}")
  endforeach()
  list(JOIN _rows ",\n" _layers)
  set(_rows)
  foreach(_path ${TUNEWRIGHT_LAYER_USERS})
    _tunewright_json_list(_includes ${TUNEWRIGHT_LAYER_USER_${_path}_INCLUDES})
    list(APPEND _rows "    {\"path\": \"${_path}\", \"includes\": ${_includes}}")
  endforeach()
  list(JOIN _rows ",\n" _users)
  # Only the core library and the programs on it are headless.
  _tunewright_json_list(_headless ${TUNEWRIGHT_JUCE_HEADLESS_MODULES})
  _tunewright_json_list(_gui ${TUNEWRIGHT_JUCE_GUI_MODULES})
  set(_juce "  \"juce\": {\"headless\": ${_headless}, \"gui\": ${_gui}, \"headless_libraries\": [\"core\"]}")
  file(CONFIGURE OUTPUT "${file}" CONTENT "{\n  \"layers\": [\n${_layers}\n  ],\n  \"users\": [\n${_users}\n  ],\n${_juce}\n}\n" @ONLY)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT TUNEWRIGHT_LAYERS_JSON)
    message(FATAL_ERROR "Usage: cmake -DTUNEWRIGHT_LAYERS_JSON=<file> -P cmake/Layers.cmake")
  endif()
  tunewright_write_layers_json("${TUNEWRIGHT_LAYERS_JSON}")
else()
  tunewright_write_layers_json("${CMAKE_BINARY_DIR}/layers.json")
endif()
