# Installation layout and the Debian package.
#
# `cmake --install BUILD --prefix P` lays out a relocatable application:
#   P/bin/Tunewright, P/bin/tunewright-cli      (RUNPATH $ORIGIN/../lib)
#   P/lib/                                      whisper.cpp, ggml and its CPU backends, ONNX Runtime
#   P/share/tunewright/                         resources; the alignment model "w2v_int8.onnx" goes here
#   P/share/applications/tunewright.desktop     desktop entry
#   P/share/icons/hicolor/<size>/apps/tunewright.png
#   P/share/doc/tunewright/THIRD-PARTY-NOTICES.txt   notices of the libraries in lib/
# The programs find lib/ and share/tunewright/ relative to themselves
# (src/platform/BundleLayout.cpp), so the folder may be copied anywhere.
#
# `cpack` (tools/package.sh) builds tunewright_<version>_amd64.deb: the same
# tree under /opt/tunewright, where the private libraries cannot clash with
# Debian's, plus wrappers /usr/bin/tunewright and /usr/bin/tunewright-cli and
# the desktop entry and icons under /usr/share, where desktops look for them.
# Those system files belong to a component of their own that only the package
# installs, so a plain `cmake --install` never writes outside its prefix.

set(TUNEWRIGHT_DEB_PREFIX "/opt/tunewright" CACHE PATH "Folder the Debian package installs the application into")
# Without a chosen prefix, install where the package does rather than into
# /usr/local: the private libraries carry generic names (libggml.so,
# libwhisper.so) that must not land in a folder every program's loader searches.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX "${TUNEWRIGHT_DEB_PREFIX}" CACHE PATH "Install prefix" FORCE)
endif()
set(TUNEWRIGHT_ALIGNMENT_MODEL_FILE "${TUNEWRIGHT_DEPS_DIR}/models/w2v_int8.onnx" CACHE FILEPATH
    "Alignment model installed as share/tunewright/w2v_int8.onnx when the file exists")

set(_app_component application)
set(_system_component system_integration)
set(_resources_destination share/tunewright)

# --- Programs and their private libraries --------------------------------------
install(TARGETS Tunewright tunewright-cli RUNTIME DESTINATION bin COMPONENT ${_app_component})
# CMake's own rewrite of the build RUNPATH leaves the build machine's
# dependency folder in it (the linker drops the padding CMake looks for), so
# the installed programs get exactly $ORIGIN/../lib here.
foreach(program Tunewright tunewright-cli)
  install(CODE "file(RPATH_SET FILE \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/bin/${program}\" NEW_RPATH \"\\\$ORIGIN/../lib\")"
          COMPONENT ${_app_component})
endforeach()

# Everything src/CMakeLists.txt copied into the build's lib/ folder: libwhisper,
# libggml*, the CPU backends ggml picks at run time, and libonnxruntime.so.1
# (opened with dlopen, so no link step would pull it in).
file(GLOB _runtime_libraries "${TUNEWRIGHT_WHISPER_LIB_DIR}/*.so")
list(APPEND _runtime_libraries "${TUNEWRIGHT_ONNXRUNTIME_LIB_DIR}/libonnxruntime.so.1")
install(FILES ${_runtime_libraries} DESTINATION lib COMPONENT ${_app_component}
        PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# Their licences ask for their notices to travel with the copies.
install(FILES "${CMAKE_SOURCE_DIR}/resources/share/THIRD-PARTY-NOTICES.txt"
        DESTINATION share/doc/tunewright COMPONENT ${_app_component})

# --- Resources and the alignment model -----------------------------------------
install(FILES "${CMAKE_SOURCE_DIR}/resources/share/README.txt"
        DESTINATION ${_resources_destination} COMPONENT ${_app_component})

if(EXISTS "${TUNEWRIGHT_ALIGNMENT_MODEL_FILE}" AND NOT IS_DIRECTORY "${TUNEWRIGHT_ALIGNMENT_MODEL_FILE}")
  # The program refuses a model whose size or digest differs from the ones it
  # was built with; shipping such a file would only produce that refusal on the
  # user's machine, so the mismatch stops the configuration here instead.
  file(SIZE "${TUNEWRIGHT_ALIGNMENT_MODEL_FILE}" _model_bytes)
  if(NOT TUNEWRIGHT_ALIGNMENT_MODEL_BYTES STREQUAL "" AND NOT _model_bytes STREQUAL TUNEWRIGHT_ALIGNMENT_MODEL_BYTES)
    message(FATAL_ERROR "The alignment model ${TUNEWRIGHT_ALIGNMENT_MODEL_FILE} has ${_model_bytes} bytes, "
                        "but TUNEWRIGHT_ALIGNMENT_MODEL_BYTES expects ${TUNEWRIGHT_ALIGNMENT_MODEL_BYTES}.")
  endif()
  if(NOT TUNEWRIGHT_ALIGNMENT_MODEL_SHA256 STREQUAL "")
    file(SHA256 "${TUNEWRIGHT_ALIGNMENT_MODEL_FILE}" _model_sha256)
    string(TOLOWER "${TUNEWRIGHT_ALIGNMENT_MODEL_SHA256}" _expected_sha256)
    if(NOT _model_sha256 STREQUAL _expected_sha256)
      message(FATAL_ERROR "The alignment model ${TUNEWRIGHT_ALIGNMENT_MODEL_FILE} has SHA-256 ${_model_sha256}, "
                          "but TUNEWRIGHT_ALIGNMENT_MODEL_SHA256 expects ${_expected_sha256}.")
    endif()
  endif()
  message(STATUS "Alignment model to install: ${TUNEWRIGHT_ALIGNMENT_MODEL_FILE}")
  install(FILES "${TUNEWRIGHT_ALIGNMENT_MODEL_FILE}" DESTINATION ${_resources_destination}
          RENAME w2v_int8.onnx COMPONENT ${_app_component})
else()
  message(STATUS "No alignment model at ${TUNEWRIGHT_ALIGNMENT_MODEL_FILE}: "
                 "the installation gets a README saying where w2v_int8.onnx goes.")
endif()

# --- Desktop entry and icon ----------------------------------------------------
set(_icon_sizes 48 128 256)
set(_desktop_template "${CMAKE_SOURCE_DIR}/resources/linux/tunewright.desktop.in")

# The entry's Exec needs the absolute path of the installed program, which is
# only known when installing (`--prefix`), so it is written then.
install(CODE "
  set(TUNEWRIGHT_DESKTOP_EXEC \"\${CMAKE_INSTALL_PREFIX}/bin/Tunewright\")
  set(_entry \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/share/applications/tunewright.desktop\")
  message(STATUS \"Installing: \${_entry}\")
  configure_file(\"${_desktop_template}\" \"\${_entry}\" @ONLY)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${_entry}\")
" COMPONENT ${_app_component})

foreach(size ${_icon_sizes})
  install(FILES "${CMAKE_SOURCE_DIR}/resources/icons/tunewright-${size}.png"
          DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME tunewright.png COMPONENT ${_app_component})
endforeach()

# --- Files the Debian package puts outside its prefix ---------------------------
set(_wrapper_dir "${CMAKE_BINARY_DIR}/packaging")
foreach(pair "tunewright:Tunewright" "tunewright-cli:tunewright-cli")
  string(REPLACE ":" ";" pair "${pair}")
  list(GET pair 0 command_name)
  list(GET pair 1 TUNEWRIGHT_WRAPPED_NAME)
  set(TUNEWRIGHT_WRAPPED_PATH "${TUNEWRIGHT_DEB_PREFIX}/bin/${TUNEWRIGHT_WRAPPED_NAME}")
  configure_file("${CMAKE_SOURCE_DIR}/resources/linux/tunewright-wrapper.sh.in" "${_wrapper_dir}/${command_name}" @ONLY)
  install(PROGRAMS "${_wrapper_dir}/${command_name}" DESTINATION /usr/bin
          COMPONENT ${_system_component} EXCLUDE_FROM_ALL)
endforeach()

set(TUNEWRIGHT_DESKTOP_EXEC "${TUNEWRIGHT_DEB_PREFIX}/bin/Tunewright")
configure_file("${_desktop_template}" "${_wrapper_dir}/tunewright.desktop" @ONLY)
install(FILES "${_wrapper_dir}/tunewright.desktop" DESTINATION /usr/share/applications
        COMPONENT ${_system_component} EXCLUDE_FROM_ALL)
foreach(size ${_icon_sizes})
  install(FILES "${CMAKE_SOURCE_DIR}/resources/icons/tunewright-${size}.png"
          DESTINATION /usr/share/icons/hicolor/${size}x${size}/apps RENAME tunewright.png
          COMPONENT ${_system_component} EXCLUDE_FROM_ALL)
endforeach()

# --- CPack: the Debian package -------------------------------------------------
set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tunewright")
set(CPACK_PACKAGE_VENDOR "Corvantis")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "Corvantis <tunewright@corvantis.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "practice player for learning songs by ear")
# One paragraph; CPack indents the continuation lines for the control file.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Tunewright plays a song, or up to 16 stems of it, at 25 to 150 % speed\n"
    "without a change of pitch, loops between two points and mixes the stems,\n"
    "while the lyrics and chords light up in time. Chords are recognised from\n"
    "the audio; lyrics are imported from LRC, SRT, WebVTT, text and documents,\n"
    "transcribed with a Whisper model downloaded on request, or aligned word by\n"
    "word to the vocal. Sessions are saved, autosaved and recovered after a\n"
    "crash.")
set(CPACK_PACKAGE_DIRECTORY "${CMAKE_BINARY_DIR}/dist")
set(CPACK_PACKAGING_INSTALL_PREFIX "${TUNEWRIGHT_DEB_PREFIX}")
set(CPACK_STRIP_FILES ON)
set(CPACK_THREADS 2)

# Both components go into the one package.
set(CPACK_COMPONENTS_ALL ${_app_component} ${_system_component})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_PACKAGE_NAME "tunewright")
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")  # tunewright_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Corvantis <tunewright@corvantis.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION "sound")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://corvantis.invalid/tunewright")
# Shared libraries the programs link come from dpkg-shlibdeps; the private ones
# in the package's own lib/ are skipped there.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${TUNEWRIGHT_DEB_PREFIX}/lib")
# What dpkg-shlibdeps cannot see: JUCE opens the X11 libraries with dlopen,
# and draws every text with a font found through fontconfig.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libx11-6, libxext6, libxcursor1, libxinerama1, libxrandr2, libxrender1, fonts-dejavu-core | fonts-freefont-ttf")
# The screen saver inhibition JUCE asks for is optional.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libxss1")

include(CPack)
