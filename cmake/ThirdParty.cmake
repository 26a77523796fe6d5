# The libraries the archive reader and the digest cache link, as one target each that
# both builds define alike: archive_lib (libarchive, reading .zip and .7z), archive_calls
# (what the archive reader is built with) and sqlite_lib (SQLite). Natively they are Debian's packages; for Windows the static builds of
# scripts/mingw-libs.sh, found under the mingw prefixes only (never the host's), with
# what they need linked static too, so the .exe imports system DLLs only.
add_library(archive_lib INTERFACE)
add_library(sqlite_lib INTERFACE)
# archive_calls: what cli/ArchiveLibrary needs. Natively libarchive's headers and the
# loader (the library itself is loaded at the first archive met); for Windows archive_lib.
add_library(archive_calls INTERFACE)

if(NOT WIN32)
  find_package(LibArchive 3.6 REQUIRED)
  find_package(SQLite3 REQUIRED)
  target_link_libraries(archive_lib INTERFACE LibArchive::LibArchive)
  target_link_libraries(sqlite_lib INTERFACE SQLite::SQLite3)
  target_include_directories(archive_calls SYSTEM INTERFACE ${LibArchive_INCLUDE_DIRS})
  target_link_libraries(archive_calls INTERFACE ${CMAKE_DL_LIBS})
  return()
endif()
target_link_libraries(archive_calls INTERFACE archive_lib)

# romtrim_mingw_library(VAR FILE HEADER): the static library FILE and the folder of
# HEADER from the mingw prefixes, or a stop that says how to make them.
function(romtrim_mingw_library var file header)
  find_library(${var}_LIBRARY NAMES ${file} NO_CMAKE_ENVIRONMENT_PATH NO_SYSTEM_ENVIRONMENT_PATH
               ONLY_CMAKE_FIND_ROOT_PATH)
  find_path(${var}_INCLUDE_DIR NAMES ${header} NO_CMAKE_ENVIRONMENT_PATH NO_SYSTEM_ENVIRONMENT_PATH
            ONLY_CMAKE_FIND_ROOT_PATH)
  if(NOT ${var}_LIBRARY OR NOT ${var}_INCLUDE_DIR)
    message(FATAL_ERROR "No ${file} built for mingw under ${ROMTRIM_MINGW_LIBS}: run scripts/setup.sh (as root)")
  endif()
endfunction()

romtrim_mingw_library(ROMTRIM_LZMA liblzma.a lzma.h)
romtrim_mingw_library(ROMTRIM_ARCHIVE libarchive_static.a archive.h)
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
target_link_libraries(archive_lib INTERFACE ${ROMTRIM_ARCHIVE_LIBRARY} ${ROMTRIM_LZMA_LIBRARY}
                      ${ROMTRIM_ZLIB_LIBRARY} advapi32 Threads::Threads)
target_include_directories(sqlite_lib SYSTEM INTERFACE ${ROMTRIM_SQLITE_INCLUDE_DIR})
target_link_libraries(sqlite_lib INTERFACE ${ROMTRIM_SQLITE_LIBRARY})
