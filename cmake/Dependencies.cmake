# Finds every library the program uses. tools/setup.sh puts the ones Debian 12
# lacks (JUCE 8, whisper.cpp, ONNX Runtime headers) under .deps.

set(TUNEWRIGHT_DEPS_DIR "${CMAKE_SOURCE_DIR}/.deps" CACHE PATH "Dependencies laid out by tools/setup.sh")
get_filename_component(TUNEWRIGHT_DEPS_DIR "${TUNEWRIGHT_DEPS_DIR}" REALPATH)
if(NOT EXISTS "${TUNEWRIGHT_DEPS_DIR}/juce/.ready")
  message(FATAL_ERROR "Dependencies missing in ${TUNEWRIGHT_DEPS_DIR}: run tools/setup.sh first.")
endif()

# --- JUCE 8 -----------------------------------------------------------------
file(GLOB _juce_config_dirs "${TUNEWRIGHT_DEPS_DIR}/juce/usr/lib/x86_64-linux-gnu/cmake/JUCE-8.*")
list(GET _juce_config_dirs 0 JUCE_DIR)
find_package(JUCE CONFIG REQUIRED)

find_package(PkgConfig REQUIRED)
# Debian's JUCE uses the system codecs but does not link them.
pkg_check_modules(TW_CODECS REQUIRED IMPORTED_TARGET flac vorbisenc vorbisfile vorbis ogg)
target_link_libraries(juce_audio_formats INTERFACE PkgConfig::TW_CODECS)
pkg_check_modules(TW_CURL REQUIRED IMPORTED_TARGET libcurl)
# Likewise for the compression and image libraries it uses in place of its own copies.
pkg_check_modules(TW_ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(TW_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg)

# JUCE's modules compile once, into two libraries: the headless one (no window,
# no graphics) that the core library, the command-line tool and the core tests
# link, and the GUI one (graphics, components, the plug-in processor) that only
# the processor, the user interface and the shell add on top.
# The two module lists are rows of the layer table (cmake/Layers.cmake).
add_library(tunewright_juce_headless STATIC)
foreach(_module ${TUNEWRIGHT_JUCE_HEADLESS_MODULES})
  target_link_libraries(tunewright_juce_headless PRIVATE juce::${_module})
endforeach()
target_link_libraries(tunewright_juce_headless PUBLIC
  juce::juce_recommended_config_flags PkgConfig::TW_CURL PkgConfig::TW_ZLIB)
target_compile_definitions(tunewright_juce_headless PUBLIC
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=1
  JUCE_USE_MP3AUDIOFORMAT=1
  JUCE_STANDALONE_APPLICATION=1
  JUCE_REPORT_APP_USAGE=0
  JUCE_PLUGINHOST_VST3=0
  JUCE_PLUGINHOST_LV2=0
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_PLUGINHOST_ARA=0
  JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
  JucePlugin_Build_Standalone=1
  JucePlugin_Name="Tunewright"
  JucePlugin_VersionString="${PROJECT_VERSION}")

# A JUCE module target brings every module below it along, sources included;
# the GUI library takes only its own modules' sources and usage requirements,
# and the headless modules from the library above.
add_library(tunewright_juce_gui_modules INTERFACE)
set(_juce_all_modules ${TUNEWRIGHT_JUCE_HEADLESS_MODULES} ${TUNEWRIGHT_JUCE_GUI_MODULES})
foreach(_module ${TUNEWRIGHT_JUCE_GUI_MODULES})
  foreach(_property SOURCES INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS LINK_OPTIONS)
    get_target_property(_values ${_module} INTERFACE_${_property})
    if(_values)
      set_property(TARGET tunewright_juce_gui_modules APPEND PROPERTY INTERFACE_${_property} ${_values})
    endif()
  endforeach()
  get_target_property(_libraries ${_module} INTERFACE_LINK_LIBRARIES)
  foreach(_library ${_libraries})
    string(REGEX REPLACE "^juce::" "" _bare "${_library}")
    if(_library AND NOT _bare IN_LIST _juce_all_modules)
      target_link_libraries(tunewright_juce_gui_modules INTERFACE ${_library})
    endif()
  endforeach()
endforeach()

add_library(tunewright_juce_gui STATIC)
target_link_libraries(tunewright_juce_gui
  PRIVATE tunewright_juce_gui_modules
  PUBLIC tunewright_juce_headless PkgConfig::TW_IMAGE_LIBS)

# Code that includes JUCE's headers compiles with the modules' include folders
# and definitions (JUCE_MODULE_AVAILABLE_*), without compiling them again.
foreach(_library tunewright_juce_headless tunewright_juce_gui)
  target_include_directories(${_library} INTERFACE $<TARGET_PROPERTY:${_library},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${_library} INTERFACE $<TARGET_PROPERTY:${_library},COMPILE_DEFINITIONS>)
  set_target_properties(${_library} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endforeach()

# --- Libraries from Debian 12 --------------------------------------------------
pkg_check_modules(TW_RUBBERBAND REQUIRED IMPORTED_TARGET rubberband)
# MP3 decoding: JUCE's own reader miscounts MPEG-2/2.5 frames and keeps the encoder delay.
pkg_check_modules(TW_MPG123 REQUIRED IMPORTED_TARGET libmpg123)
# AAC, ALAC, Opus, WMA and the sound of videos.
pkg_check_modules(TW_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libswresample libavutil)
pkg_check_modules(TW_POPPLER REQUIRED IMPORTED_TARGET poppler-cpp)
# The song's tempo for the count-in: aubio's beat tracker.
pkg_check_modules(TW_AUBIO REQUIRED IMPORTED_TARGET aubio)
# Lyrics stored in the song's own tags.
pkg_check_modules(TW_TAGLIB REQUIRED IMPORTED_TARGET taglib)
# Telling the encoding of lyric files that are not Unicode.
pkg_check_modules(TW_UCHARDET REQUIRED IMPORTED_TARGET uchardet)
find_package(OpenSSL REQUIRED)
find_package(Threads REQUIRED)

# --- whisper.cpp: npm-shipped libraries with Debian's headers -------------------
set(TUNEWRIGHT_WHISPER_LIB_DIR "${TUNEWRIGHT_DEPS_DIR}/lib/whisper")
add_library(tunewright_whisper INTERFACE)
target_include_directories(tunewright_whisper SYSTEM INTERFACE "${TUNEWRIGHT_DEPS_DIR}/headers/usr/include")
target_link_libraries(tunewright_whisper INTERFACE
  "${TUNEWRIGHT_WHISPER_LIB_DIR}/libwhisper.so"
  "${TUNEWRIGHT_WHISPER_LIB_DIR}/libggml.so"
  "${TUNEWRIGHT_WHISPER_LIB_DIR}/libggml-base.so")

# --- ONNX Runtime: dlopen'ed at run time, only the C API header at build time ---
set(TUNEWRIGHT_ONNXRUNTIME_LIB_DIR "${TUNEWRIGHT_DEPS_DIR}/lib/onnxruntime")
add_library(tunewright_onnxruntime_headers INTERFACE)
target_include_directories(tunewright_onnxruntime_headers SYSTEM INTERFACE
  "${TUNEWRIGHT_DEPS_DIR}/headers/usr/include/onnxruntime")

find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
