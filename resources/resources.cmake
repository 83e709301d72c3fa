# The program's pictures, compiled into tunegrid_ui_common beside the table that names them.
# tunegrid.qrc is the one list of them: its <file> entries are read here, so a picture added there
# needs no change in this file. qt_add_resources on a target puts the resource into an object
# library that every executable linking tunegrid_ui_common receives, so the static library's
# linker cannot drop its initializer.
set(TUNEGRID_ART_DIR ${CMAKE_CURRENT_LIST_DIR})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${TUNEGRID_ART_DIR}/tunegrid.qrc)
file(STRINGS ${TUNEGRID_ART_DIR}/tunegrid.qrc TUNEGRID_ART_LINES REGEX "<file>")
set(TUNEGRID_ART_FILES "")
foreach(line IN LISTS TUNEGRID_ART_LINES)
    string(REGEX REPLACE ".*<file>(.*)</file>.*" "\\1" name "${line}")
    list(APPEND TUNEGRID_ART_FILES ${TUNEGRID_ART_DIR}/${name})
endforeach()
qt_add_resources(tunegrid_ui_common "tunegrid_art"
    PREFIX "/"
    BASE ${TUNEGRID_ART_DIR}
    FILES ${TUNEGRID_ART_FILES})
