# Installation layout and packages. Linux installs into the usual prefix folders with the delivered
# data under share/vellora; Windows keeps everything in one folder, the programs beside "assets".
include(GNUInstallDirs)

if(WIN32)
    set(VELLORA_INSTALL_BINDIR .)
    set(VELLORA_INSTALL_DATADIR .)
else()
    set(VELLORA_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
    set(VELLORA_INSTALL_DATADIR ${CMAKE_INSTALL_DATADIR}/vellora)
endif()

# The resource base looks for "assets" beside the program first (the build tree, Windows), then in
# the data folder as seen from the installed program's folder.
file(RELATIVE_PATH VELLORA_DATA_FROM_BIN /prefix/${VELLORA_INSTALL_BINDIR} /prefix/${VELLORA_INSTALL_DATADIR})
if(VELLORA_DATA_FROM_BIN STREQUAL "")
    set(VELLORA_DATA_FROM_BIN .)
endif()
set_property(SOURCE ${CMAKE_SOURCE_DIR}/src/core/resources.cpp DIRECTORY ${CMAKE_SOURCE_DIR}/src/core APPEND PROPERTY COMPILE_DEFINITIONS
             VELLORA_DATA_FROM_BIN="${VELLORA_DATA_FROM_BIN}")

install(TARGETS Vellora VelloraUpdater vellora-cli RUNTIME DESTINATION ${VELLORA_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/assets/ DESTINATION ${VELLORA_INSTALL_DATADIR}/assets)

if(UNIX AND NOT APPLE)
    # The desktop's menu entry, its icon and the software centres' description.
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/vellora.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
    install(FILES ${CMAKE_SOURCE_DIR}/assets/vellora_icon.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/256x256/apps RENAME vellora.png)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/linux/com.kestrelwood.Vellora.metainfo.xml.in
                   ${CMAKE_BINARY_DIR}/packaging/com.kestrelwood.Vellora.metainfo.xml @ONLY)
    install(FILES ${CMAKE_BINARY_DIR}/packaging/com.kestrelwood.Vellora.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
    # The documents every Debian package carries: its copyright and its change log (compressed).
    execute_process(COMMAND env LC_ALL=C date -u -R -d "${VELLORA_RELEASE_DATE} 12:00"
                    OUTPUT_VARIABLE VELLORA_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/linux/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                       COMMAND gzip -9nc ${CMAKE_BINARY_DIR}/packaging/changelog > ${CMAKE_BINARY_DIR}/packaging/changelog.gz
                       DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog VERBATIM)
    add_custom_target(vellora_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
    install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vellora)
endif()

if(WIN32)
    # The Qt runtime (libraries, platform, style, image and multimedia plugins) beside the programs.
    # The other libraries come from vcpkg's own install step (X_VCPKG_APPLOCAL_DEPS_INSTALL).
    if(TARGET Qt6::windeployqt)
        get_target_property(VELLORA_WINDEPLOYQT Qt6::windeployqt IMPORTED_LOCATION)
    endif()
    if(NOT VELLORA_WINDEPLOYQT)
        find_program(VELLORA_WINDEPLOYQT NAMES windeployqt windeployqt6
                     HINTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}" "${QT6_INSTALL_PREFIX}/tools/Qt6/bin")
    endif()
    if(VELLORA_WINDEPLOYQT)
        install(CODE "
            execute_process(COMMAND \"${VELLORA_WINDEPLOYQT}\" --release --no-translations --no-opengl-sw
                                    --dir \"\${CMAKE_INSTALL_PREFIX}\"
                                    \"\${CMAKE_INSTALL_PREFIX}/Vellora.exe\"
                            RESULT_VARIABLE status)
            if(NOT status EQUAL 0)
                message(FATAL_ERROR \"windeployqt failed: \${status}\")
            endif()")
    else()
        message(WARNING "windeployqt was not found: an installation will lack the Qt runtime")
    endif()
endif()

# Packages: `cpack -G DEB` on Linux, `cpack -G NSIS` on Windows (see CMakePresets.json).
set(CPACK_PACKAGE_NAME vellora)
set(CPACK_PACKAGE_VENDOR "Kestrelwood Consulting")
set(CPACK_PACKAGE_CONTACT "Kestrelwood Consulting <vellora@kestrelwood.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "music player and spreadsheet-style audio tag editor")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Vellora)
set(CPACK_PACKAGE_EXECUTABLES Vellora Vellora)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vellora keeps named playlists of audio files and of CUE-sheet tracks, shows
the active playlist as a table of tag columns, and in Edit Mode edits tags
cell by cell and writes them back into the files.

The package also holds vellora-cli, a command-line companion for batch work,
and VelloraUpdater, which applies Vellora update packages.")
# The libraries the programs link come from dpkg-shlibdeps; what they load at run time (the media
# backend's GStreamer elements) is named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "gstreamer1.0-plugins-bad, gstreamer1.0-plugins-ugly, gstreamer1.0-libav, gstreamer1.0-pulseaudio, qt6-image-formats-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_NSIS_PACKAGE_NAME Vellora)
set(CPACK_NSIS_DISPLAY_NAME Vellora)
set(CPACK_NSIS_INSTALLED_ICON_NAME Vellora.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
if(WIN32)
    set(CPACK_PACKAGE_FILE_NAME Vellora-${PROJECT_VERSION}-windows-x64)
endif()

include(CPack)
