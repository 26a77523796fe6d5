# Cross toolchain: 32-bit Windows with mingw-w64 (posix thread model), run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER i686-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER i686-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/i686-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# Libraries Debian packages only as sources for mingw, built static by
# scripts/mingw-libs.sh: each prefix in ROMTRIM_MINGW_LIBS/current is searched as the
# sysroot is.
set(ROMTRIM_MINGW_LIBS /var/cache/romtrim-mingw CACHE PATH "Where scripts/mingw-libs.sh built the mingw libraries")
file(GLOB romtrim_mingw_prefixes LIST_DIRECTORIES true "${ROMTRIM_MINGW_LIBS}/current/*")
list(APPEND CMAKE_FIND_ROOT_PATH ${romtrim_mingw_prefixes})
