# The X11 clipboard reader on a connection and a thread of its own, and the XEmbed tray's presence. Included
# from src/platform/CMakeLists.txt.
find_package(PkgConfig REQUIRED)
pkg_check_modules(XcbClipboard REQUIRED IMPORTED_TARGET xcb xcb-xfixes)

target_sources(ferrywick_platform PRIVATE
  x11/XcbPasteboard.h x11/XcbPasteboard.cpp
  x11/XcbSelectionReader.h x11/XcbSelectionReader.cpp
  x11/XcbSupport.h
  x11/XembedTrayWatch.h x11/XembedTrayWatch.cpp
)
target_include_directories(ferrywick_platform PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/x11)
target_link_libraries(ferrywick_platform PUBLIC PkgConfig::XcbClipboard)
