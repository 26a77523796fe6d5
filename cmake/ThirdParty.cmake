# The libraries the archive reader and the digest cache link, as one target each that
# both builds define alike: archive_lib (libarchive, reading .zip and .7z), archive_calls
# (what the archive reader is built with) and sqlite_lib (SQLite). Natively they are
# Debian's packages (libarchive where it reads zstd; else romtrim's own, below); for
# Windows the static builds of scripts/mingw-libs.sh, found under the mingw prefixes
# only (never the host's), with what they need linked static too, so the .exe imports
# system DLLs only. ROMTRIM_ARCHIVE_LINKED tells whether libarchive is linked in.
add_library(archive_lib INTERFACE)
add_library(sqlite_lib INTERFACE)
# archive_calls: what archive/ArchiveLibrary needs: the system's libarchive's headers and the
# loader (the library itself is loaded at the first archive met), or a linked archive_lib.
add_library(archive_calls INTERFACE)

if(NOT WIN32)
  find_package(SQLite3 REQUIRED)
  target_link_libraries(sqlite_lib INTERFACE SQLite::SQLite3)
  # libarchive: the system's where it reads zstd in both formats (3.7.4 and later), loaded
  # at the first archive (archive/ArchiveLibrary). Debian 12's 3.6.2 has no zstd codec for 7z
  # and fails a valid zstd zip entry at its end ("Truncated zstd file body"): there
  # romtrim links in the static libarchive and libzstd that scripts/mingw-libs.sh
  # --native builds from Debian 13's sources (ROMTRIM_SYSTEM_LIBARCHIVE takes the
  # system's anyway, zstd entries then failing with its reasons).
  set(ROMTRIM_NATIVE_LIBS /var/cache/romtrim-mingw/native CACHE PATH
      "Where scripts/mingw-libs.sh --native built romtrim's own libarchive")
  option(ROMTRIM_SYSTEM_LIBARCHIVE "Use the system's libarchive even where it reads no zstd in 7z" OFF)
  find_package(LibArchive 3.6 REQUIRED)
  if(LibArchive_VERSION VERSION_GREATER_EQUAL 3.7.4 OR ROMTRIM_SYSTEM_LIBARCHIVE)
    set(ROMTRIM_ARCHIVE_LINKED OFF)
    message(STATUS "libarchive: the system's ${LibArchive_VERSION}, loaded at the first archive")
    target_link_libraries(archive_lib INTERFACE LibArchive::LibArchive)
    target_include_directories(archive_calls SYSTEM INTERFACE ${LibArchive_INCLUDE_DIRS})
    target_link_libraries(archive_calls INTERFACE ${CMAKE_DL_LIBS})
    return()
  endif()
  set(own ${ROMTRIM_NATIVE_LIBS}/current)
  find_library(ROMTRIM_ARCHIVE_LIBRARY NAMES libarchive.a PATHS ${own}/libarchive/lib NO_DEFAULT_PATH)
  find_path(ROMTRIM_ARCHIVE_INCLUDE_DIR NAMES archive.h PATHS ${own}/libarchive/include NO_DEFAULT_PATH)
  find_library(ROMTRIM_ZSTD_LIBRARY NAMES libzstd.a PATHS ${own}/libzstd/lib NO_DEFAULT_PATH)
  if(NOT ROMTRIM_ARCHIVE_LIBRARY OR NOT ROMTRIM_ARCHIVE_INCLUDE_DIR OR NOT ROMTRIM_ZSTD_LIBRARY)
    message(FATAL_ERROR "The system's libarchive ${LibArchive_VERSION} reads no zstd in 7z, and no libarchive of "
                        "romtrim's own is built under ${ROMTRIM_NATIVE_LIBS}: run scripts/setup.sh cli (as root), "
                        "or configure with -DROMTRIM_SYSTEM_LIBARCHIVE=ON")
  endif()
  file(STRINGS ${ROMTRIM_ARCHIVE_INCLUDE_DIR}/archive.h own_version REGEX "define[ \t]+ARCHIVE_VERSION_ONLY_STRING")
  string(REGEX MATCH "[0-9.]+" own_version "${own_version}")
  message(STATUS "libarchive: romtrim's own ${own_version} with libzstd, linked in (the system's is ${LibArchive_VERSION})")
  set(ROMTRIM_ARCHIVE_LINKED ON)
  # What it was built with (scripts/mingw-libs.sh): the system's zlib, liblzma, libbz2.
  find_package(LibLZMA REQUIRED)
  find_package(BZip2 REQUIRED)
  target_include_directories(archive_lib SYSTEM INTERFACE ${ROMTRIM_ARCHIVE_INCLUDE_DIR})
  # zlib as -lz, kept after libarchive.a: a ZLIB::ZLIB named earlier (hash/) would take
  # its place in the link line, before the archive that needs it.
  target_link_libraries(archive_lib INTERFACE ${ROMTRIM_ARCHIVE_LIBRARY} ${ROMTRIM_ZSTD_LIBRARY} LibLZMA::LibLZMA
                        BZip2::BZip2 -lz)
  target_link_libraries(archive_calls INTERFACE archive_lib)
  target_compile_definitions(archive_calls INTERFACE ROMTRIM_ARCHIVE_LINKED)
  return()
endif()
set(ROMTRIM_ARCHIVE_LINKED ON)
target_compile_definitions(archive_calls INTERFACE ROMTRIM_ARCHIVE_LINKED)
target_link_libraries(archive_calls INTERFACE archive_lib)

# romtrim_mingw_library(VAR FILE HEADER): the static library FILE and the folder of
# HEADER from the mingw prefixes, or a stop that says how to make them.
function(romtrim_mingw_library var file header)
  # A build folder made before the libraries changed may remember a file that is gone.
  foreach(found ${var}_LIBRARY ${var}_INCLUDE_DIR)
    if(${found} AND NOT EXISTS "${${found}}")
      unset(${found} CACHE)
    endif()
  endforeach()
  find_library(${var}_LIBRARY NAMES ${file} NO_CMAKE_ENVIRONMENT_PATH NO_SYSTEM_ENVIRONMENT_PATH
               ONLY_CMAKE_FIND_ROOT_PATH)
  find_path(${var}_INCLUDE_DIR NAMES ${header} NO_CMAKE_ENVIRONMENT_PATH NO_SYSTEM_ENVIRONMENT_PATH
            ONLY_CMAKE_FIND_ROOT_PATH)
  if(NOT ${var}_LIBRARY OR NOT ${var}_INCLUDE_DIR)
    message(FATAL_ERROR "No ${file} built for mingw under ${ROMTRIM_MINGW_LIBS}: run scripts/setup.sh (as root)")
  endif()
endfunction()

romtrim_mingw_library(ROMTRIM_LZMA liblzma.a lzma.h)
romtrim_mingw_library(ROMTRIM_ZSTD libzstd.a zstd.h)
romtrim_mingw_library(ROMTRIM_ARCHIVE libarchive.a archive.h)
romtrim_mingw_library(ROMTRIM_SQLITE libsqlite3.a sqlite3.h)
# zlib from the mingw sysroot, its static archive by name: libz.dll.a would need zlib1.dll.
find_library(ROMTRIM_ZLIB_LIBRARY NAMES libz.a ONLY_CMAKE_FIND_ROOT_PATH)
if(NOT ROMTRIM_ZLIB_LIBRARY)
  message(FATAL_ERROR "No static zlib for mingw: run scripts/setup.sh (as root)")
endif()
find_package(Threads REQUIRED)

# The static libarchive wants LIBARCHIVE_STATIC (no dllimport) and the static liblzma
# LZMA_API_STATIC; libarchive's hashes and random numbers come from advapi32.
target_include_directories(archive_lib SYSTEM INTERFACE ${ROMTRIM_ARCHIVE_INCLUDE_DIR} ${ROMTRIM_LZMA_INCLUDE_DIR})
target_compile_definitions(archive_lib INTERFACE LIBARCHIVE_STATIC LZMA_API_STATIC)
target_link_libraries(archive_lib INTERFACE ${ROMTRIM_ARCHIVE_LIBRARY} ${ROMTRIM_LZMA_LIBRARY} ${ROMTRIM_ZSTD_LIBRARY}
                      ${ROMTRIM_ZLIB_LIBRARY} advapi32 Threads::Threads)
target_include_directories(sqlite_lib SYSTEM INTERFACE ${ROMTRIM_SQLITE_INCLUDE_DIR})
target_link_libraries(sqlite_lib INTERFACE ${ROMTRIM_SQLITE_LIBRARY})
