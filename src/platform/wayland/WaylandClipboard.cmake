# The Wayland clipboard client: protocol glue generated from our XML descriptions, and the
# Pasteboard over it. Included from src/platform/CMakeLists.txt.
find_package(PkgConfig REQUIRED)
pkg_check_modules(WaylandClient REQUIRED IMPORTED_TARGET wayland-client)
find_program(WAYLAND_SCANNER wayland-scanner REQUIRED)

set(_wayland_dir ${CMAKE_CURRENT_SOURCE_DIR}/wayland)
set(_wayland_generated ${CMAKE_CURRENT_BINARY_DIR}/wayland-protocols)
file(MAKE_DIRECTORY ${_wayland_generated})
set(_wayland_generated_files)
foreach(_protocol ext-data-control-v1 wlr-data-control-unstable-v1)
  set(_xml ${_wayland_dir}/${_protocol}.xml)
  set(_header ${_wayland_generated}/${_protocol}-client-protocol.h)
  set(_code ${_wayland_generated}/${_protocol}-protocol.c)
  add_custom_command(
    OUTPUT ${_header} ${_code}
    COMMAND ${WAYLAND_SCANNER} --strict client-header ${_xml} ${_header}
    COMMAND ${WAYLAND_SCANNER} --strict private-code ${_xml} ${_code}
    DEPENDS ${_xml}
    COMMENT "Generating the ${_protocol} protocol glue"
    VERBATIM)
  list(APPEND _wayland_generated_files ${_header} ${_code})
endforeach()

# The protocol layer on its own, so tests can play another clipboard program with it.
add_library(ferrywick_wayland_protocols STATIC
  ${_wayland_generated_files}
  wayland/DataControlProtocol.h wayland/DataControlProtocol.cpp
  wayland/DataControlProtocolCode.cpp
  wayland/DataControlGlobals.h wayland/DataControlGlobals.cpp
  wayland/FdWait.h wayland/FdWait.cpp
  wayland/WaylandRoundtrip.h wayland/WaylandRoundtrip.cpp
)
set_source_files_properties(${_wayland_generated_files} PROPERTIES HEADER_FILE_ONLY ON)
target_include_directories(ferrywick_wayland_protocols PUBLIC ${_wayland_dir} ${_wayland_generated})
target_link_libraries(ferrywick_wayland_protocols PUBLIC Qt6::Core PkgConfig::WaylandClient)

target_sources(ferrywick_platform PRIVATE
  wayland/PipeWriter.h wayland/PipeWriter.cpp
  wayland/WaylandDataControlPasteboard.h wayland/WaylandDataControlPasteboard.cpp
)
target_include_directories(ferrywick_platform PUBLIC ${_wayland_dir})
target_link_libraries(ferrywick_platform PUBLIC ferrywick_wayland_protocols)
