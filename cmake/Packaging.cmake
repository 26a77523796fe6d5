# Releases, as each system's users expect them:
#  - natively, cpack -G DEB: the command line as a Debian package (romtrim, its manual
#    page and bash completion, the copyright and changelog Debian asks for);
#  - in the Windows build, cpack -G ZIP: RomTrim-VERSION-win32.zip, one folder with both
#    programs, the licence and a README.txt, to unzip and run.
# Both carry stripped programs.

# The one place a packager puts their own name and address.
set(ROMTRIM_MAINTAINER "RomTrim <packaging@romtrim.invalid>" CACHE STRING "Maintainer of the packages")

set(CPACK_PACKAGE_NAME romtrim)
set(CPACK_PACKAGE_VENDOR "the RomTrim authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${ROMTRIM_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Trims, checks and restores Nintendo DS and GBA ROM images")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The folders cpack makes itself (usr/, usr/share/...) take the umask: made 0755 too.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackageFolders.cmake)
set(packaging ${PROJECT_SOURCE_DIR}/packaging)
set(staged ${CMAKE_BINARY_DIR}/packaging)

if(WIN32)
  install(TARGETS romtrim romtrim_cli RUNTIME DESTINATION .)
  # Notepad before Windows 10 shows a text without carriage returns as one line.
  foreach(text LICENSE packaging/windows/README.txt)
    get_filename_component(name ${text} NAME)
    configure_file(${PROJECT_SOURCE_DIR}/${text} ${staged}/${name} @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${staged}/${name} DESTINATION .)
  endforeach()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME "RomTrim-${PROJECT_VERSION}-win32")
  include(CPack)
  return()
endif()

# Debian: the documents in /usr/share/doc/romtrim, compressed as Debian policy asks
# (gzip -9n: no name or time stamp in the header, so a rebuild gives the same bytes).
function(romtrim_gzip source target)
  configure_file(${source} ${staged}/${target} @ONLY)
  execute_process(COMMAND gzip -9n -c ${staged}/${target} OUTPUT_FILE ${staged}/${target}.gz
                  COMMAND_ERROR_IS_FATAL ANY)
endfunction()
romtrim_gzip(${packaging}/debian/changelog.in changelog)
romtrim_gzip(${packaging}/romtrim.1 romtrim.1)

# A romtrim that links its own libarchive (cmake/ThirdParty.cmake) carries its and
# zstd's copyright too.
file(READ ${packaging}/debian/copyright copyright)
if(ROMTRIM_ARCHIVE_LINKED)
  file(READ ${packaging}/debian/copyright-linked linked)
  string(APPEND copyright "${linked}")
endif()
file(WRITE ${staged}/copyright "${copyright}")
install(FILES ${staged}/copyright ${staged}/changelog.gz DESTINATION share/doc/romtrim)
install(FILES ${staged}/romtrim.1.gz DESTINATION share/man/man1)
install(FILES ${packaging}/romtrim.bash-completion DESTINATION share/bash-completion/completions RENAME romtrim)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DESCRIPTION
    "It cuts the unused tail off Nintendo DS (.nds) and Game Boy Advance (.gba)
ROM images, in place or into a new file beside each, and never cuts a tail
that holds data unless told to. It also tells what an image is (its header
fields, CRCs and the size a trim would keep) and pads trimmed images back to
their cartridge size. With Logiqx XML DATs of full dumps it verifies which
known good dump each image is, as it is or as a trimmed image that re-padded
gives that dump, without writing the padding; trim and restore can be held to
the DATs, so that every trimmed image still restores to its dump. Output is
text or JSON Lines, for scripts.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The library dependencies worked out from the binary by dpkg-shlibdeps, and the system's
# libarchive where the binary loads it when it meets an archive (archive/ArchiveLibrary), not
# at its start; a binary that links its own needs none.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(NOT ROMTRIM_ARCHIVE_LINKED)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libarchive13 (>= 3.6)")
endif()
include(CPack)
