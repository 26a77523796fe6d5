# cpack -G DEB: a Debian package of the command line (romtrim in bin).
set(CPACK_PACKAGE_NAME romtrim)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Trims, checks and restores Nintendo DS and GBA ROM images")
set(CPACK_PACKAGE_CONTACT "RomTrim developers")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The library dependencies worked out from the binary by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
