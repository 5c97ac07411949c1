# The Debian package (scripts/package.sh): CPack over the install rules, with
# Depends found by dpkg-shlibdeps from the programs' libraries.

set(VT_PACKAGE_MAINTAINER "The Vanterra developers <maintainers@vanterra.org>"
  CACHE STRING "Maintainer named in the package and its changelog")

# Debian's doc files: the licence (its full text is the system's common
# GPL-3) and a changelog.
set(VT_DEBIAN_CHANGELOG ${CMAKE_BINARY_DIR}/packaging/changelog)
configure_file(packaging/debian/changelog.in ${VT_DEBIAN_CHANGELOG} @ONLY)
vt_gzip(debian_changelog ${VT_DEBIAN_CHANGELOG})
install(FILES packaging/debian/copyright ${VT_DEBIAN_CHANGELOG}.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vanterra)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VT_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
# The udev rule's destination is absolute: install through DESTDIR so that it
# lands in the package, never on the build machine.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "cartridge tool for the Neo Geo Pocket and the Brindle USB linker
Vanterra reads, verifies and programs Neo Geo Pocket cartridges through
the Brindle USB linker: it backs a cartridge up to a ROM file, compares a
ROM file with it, flashes a ROM file into a flash cartridge, saves and
restores save data, and shows the chips and their protected blocks.
.
The package holds the desktop program (vanterra, FLTK), the terminal
front end (vanterra-cli) and a udev rule that gives the user at the seat
access to the linker.")
include(CPack)
