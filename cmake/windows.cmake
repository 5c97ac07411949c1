# What a Windows program carries besides its code: static linking (only
# Windows' own DLLs beside it) and, through a resource file, its icon, its
# manifest (UTF-8 code page, long paths, common controls, no elevation; not
# DPI aware, so Windows scales the window) and version.

add_link_options(-static -static-libgcc -static-libstdc++)
# pkg-config's libraries are found as archives, never as a DLL's import
# library (mingw's zlib has both).
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

# The icon, made from the PNG at build time.
find_program(VT_CONVERT convert REQUIRED)
set(VT_ICON ${CMAKE_BINARY_DIR}/windows/vanterra.ico)
add_custom_command(OUTPUT ${VT_ICON}
  COMMAND ${VT_CONVERT} ${CMAKE_SOURCE_DIR}/data/icons/vanterra-256.png
          -define icon:auto-resize=256,48,32,16 ${VT_ICON}
  DEPENDS ${CMAKE_SOURCE_DIR}/data/icons/vanterra-256.png)
add_custom_target(vt_icon DEPENDS ${VT_ICON})

# Gives `target` its resource file: the icon, the manifest, the version.
function(vt_windows_resources target description)
  set(VT_PROGRAM ${target})
  set(VT_DESCRIPTION ${description})
  set(VT_MANIFEST ${CMAKE_BINARY_DIR}/windows/${target}.manifest)
  set(rc ${CMAKE_BINARY_DIR}/windows/${target}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/vanterra.manifest.in ${VT_MANIFEST} @ONLY)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/vanterra.rc.in ${rc} @ONLY)
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS "${VT_ICON};${VT_MANIFEST}")
  target_sources(${target} PRIVATE ${rc})
  add_dependencies(${target} vt_icon)
endfunction()

# The README for Windows with Windows' line ends, for Notepad.
file(READ ${CMAKE_SOURCE_DIR}/packaging/windows/README-windows.txt VT_README_WINDOWS)
string(REPLACE "\n" "\r\n" VT_README_WINDOWS "${VT_README_WINDOWS}")
file(WRITE ${CMAKE_BINARY_DIR}/windows/README-windows.txt "${VT_README_WINDOWS}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/packaging/windows/README-windows.txt)
