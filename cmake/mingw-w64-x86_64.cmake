# Cross-building for 64-bit Windows with Debian's mingw-w64 (posix threads),
# for the program, its libraries and the tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VT_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VT_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VT_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${VT_MINGW}-windres)

# The libraries built for Windows (scripts/windows-deps.sh) come first, then
# the cross toolchain's own; programs of the build machine are found as usual.
set(CMAKE_FIND_ROOT_PATH ${VT_WINDOWS_DEPS} /usr/${VT_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Checks of the compiler read this file again in the same process: they get
# the folder too, or they would point pkg-config elsewhere.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VT_WINDOWS_DEPS)

# pkg-config sees only the libraries built for Windows and mingw's zlib, and
# names everything a static link needs.
if(VT_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} "${VT_WINDOWS_DEPS}/lib/pkgconfig:/usr/${VT_MINGW}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
endif()
set(PKG_CONFIG_ARGN --static)
