# cpack in a build tree: what cmake --install puts under the prefix, as a
# .tar.gz (cpack -G TGZ, the default) or a Debian package (cpack -G DEB),
# named and numbered from the project.  The package holds the libraries
# with their headers and package files, maptool and its manual page: a
# development package, so it needs Allegro's headers as well as the
# libraries maptool runs with.
set(CPACK_PACKAGE_NAME tilemap)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the tilemap developers")
set(TILEMAP_PACKAGE_CONTACT "tilemap developers <tilemap@example.invalid>"
    CACHE STRING "Who the packages name as their maintainer, as NAME <EMAIL>")
set(CPACK_PACKAGE_CONTACT ${TILEMAP_PACKAGE_CONTACT})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "FMP tile maps for Allegro 4 and any renderer, and maptool")
set(CPACK_PACKAGE_DESCRIPTION "The tilemap module reads maps in the FMP format and \
draws them with Allegro 4; the FMP reader gives the same maps to any renderer, without \
Allegro.  Both are static libraries with C headers, pkg-config files and CMake packages.  \
maptool looks into, checks and draws maps and carries them to and from the Tiled map editor.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR TGZ)
# Programs without their debugging information, as distributions ship them
# (it makes maptool 40 times larger in a RelWithDebInfo build); static
# libraries keep their symbols.
set(CPACK_STRIP_FILES ON)

# The Debian package: named as Debian names them (tilemap_0.1.0_amd64.deb),
# for this machine's architecture (dpkg --print-architecture).  The
# libraries maptool runs with come from dpkg-shlibdeps; the headers include
# Allegro's, which only liballegro4-dev holds.
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "liballegro4-dev (>= 2:4.4)")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "pkg-config")

# cpack --config CPackSourceConfig.cmake: the source tree without the
# repository and the build trees in it (what .gitignore leaves out).
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/\\.git$" "/build[^/]*/" "/out/" "\\.swp$")
set(CPACK_VERBATIM_VARIABLES ON)  # the patterns' backslashes as written

include(CPack)
