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
# Likewise for the image and compression libraries it uses in place of its own copies.
pkg_check_modules(TW_IMAGE_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg zlib)

# All JUCE modules compile once, into this library; everything else links it.
add_library(tunewright_juce STATIC)
target_link_libraries(tunewright_juce
  PRIVATE
    juce::juce_core juce::juce_events juce::juce_data_structures
    juce::juce_audio_basics juce::juce_audio_formats juce::juce_audio_devices
    juce::juce_audio_processors juce::juce_audio_utils juce::juce_dsp
    juce::juce_graphics juce::juce_gui_basics juce::juce_gui_extra
  PUBLIC
    juce::juce_recommended_config_flags
    PkgConfig::TW_CURL PkgConfig::TW_IMAGE_LIBS)
target_compile_definitions(tunewright_juce PUBLIC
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
target_include_directories(tunewright_juce INTERFACE
  $<TARGET_PROPERTY:tunewright_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(tunewright_juce INTERFACE
  $<TARGET_PROPERTY:tunewright_juce,COMPILE_DEFINITIONS>)
set_target_properties(tunewright_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)

# --- Libraries from Debian 12 --------------------------------------------------
pkg_check_modules(TW_RUBBERBAND REQUIRED IMPORTED_TARGET rubberband)
# MP3 decoding: JUCE's own reader miscounts MPEG-2/2.5 frames and keeps the encoder delay.
pkg_check_modules(TW_MPG123 REQUIRED IMPORTED_TARGET libmpg123)
pkg_check_modules(TW_POPPLER REQUIRED IMPORTED_TARGET poppler-cpp)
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
