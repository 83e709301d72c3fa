# What `cmake --install` puts beside the program for desktops (menu entry, icons, AppStream
# metainfo), the tests that validate those files, and the Debian package built by CPack.
include(GNUInstallDirs)

set(TUNEGRID_APP_ID org.tunegrid.Tunegrid)
set(TUNEGRID_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TUNEGRID_DESKTOP_FILE ${TUNEGRID_PACKAGING_DIR}/tunegrid.desktop)
set(TUNEGRID_METAINFO_FILE ${TUNEGRID_PACKAGING_DIR}/${TUNEGRID_APP_ID}.metainfo.xml)

install(FILES ${TUNEGRID_DESKTOP_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TUNEGRID_METAINFO_FILE} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/hicolor/${size}x${size}/apps/tunegrid.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/tunegrid.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

if(TUNEGRID_TESTS)
    find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
    find_program(APPSTREAMCLI appstreamcli)
    if(DESKTOP_FILE_VALIDATE)
        add_test(NAME desktop_entry_valid COMMAND ${DESKTOP_FILE_VALIDATE} ${TUNEGRID_DESKTOP_FILE})
    endif()
    if(APPSTREAMCLI)
        add_test(NAME metainfo_valid
                 COMMAND ${APPSTREAMCLI} validate --no-net ${TUNEGRID_METAINFO_FILE})
    endif()
    # Everything lands where desktops look for it, and the installed entry still validates.
    add_test(NAME install_layout
             COMMAND bash ${TUNEGRID_PACKAGING_DIR}/check-install.sh ${CMAKE_BINARY_DIR}
                     ${TUNEGRID_APP_ID})
    foreach(test desktop_entry_valid metainfo_valid install_layout)
        if(TEST ${test})
            set_tests_properties(${test} PROPERTIES LABELS unit)
        endif()
    endforeach()
endif()

# The Debian package: `cpack -G DEB` in a Release build directory (`make package`).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tunegrid)
set(CPACK_PACKAGE_VENDOR "Tunegrid developers")
set(CPACK_PACKAGE_CONTACT "Tunegrid developers <tunegrid@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "grid jukebox: a click plays a track, later clicks queue")
set(CPACK_PACKAGE_DESCRIPTION
    "Tunegrid shows music files as a grid of track cells over a table of tracks that scrolls\n\
sideways. A click plays a cell's file at once; cells clicked while a track plays join a cue and\n\
follow in turn. Plays MP3, WAV, Ogg Vorbis, FLAC, WMA and MIDI through GStreamer.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the program and its media module link (libebur128 measures loudness), the X
# platform plugin, the SVG image plugin the pictures are drawn with, and the GStreamer plugins
# each playable format needs (MIDI through FluidSynth with a General MIDI sound font); the fonts
# stand in for the faces the windows were laid out for.
string(JOIN ", " CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6" "libstdc++6"
    "libqt6core6 (>= 6.4)" "libqt6gui6 (>= 6.4)" "libqt6widgets6 (>= 6.4)"
    "libqt6svg6 (>= 6.4)" "libqt6svgwidgets6 (>= 6.4)" "libqt6dbus6 (>= 6.4)"
    "qt6-qpa-plugins"
    "libgstreamer1.0-0 (>= 1.20)" "libgstreamer-plugins-base1.0-0 (>= 1.20)"
    "libebur128-1 (>= 1.2)"
    "gstreamer1.0-plugins-base" "gstreamer1.0-plugins-good" "gstreamer1.0-plugins-ugly"
    "gstreamer1.0-plugins-bad" "gstreamer1.0-libav" "timgm6mb-soundfont"
    "fonts-liberation")
include(CPack)
