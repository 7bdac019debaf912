# The Debian package of the installed tree: `cpack -G DEB` in the build folder writes
# velmora-rebrander_<version>_<arch>.deb. Library dependencies come from dpkg-shlibdeps; the fonts the
# engine falls back on and the predefined CMaps are run-time needs it cannot see.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora-rebrander)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VelmoraRebrander")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personalised copies of a branded PDF: window, command line and PDF engine")
set(CPACK_PACKAGE_DESCRIPTION
    "A vendor ships a PDF with a variables file; the user types their own name, company, web address and\n\
affiliate links, and gets a copy in which every tagged text is replaced in place (same font, size,\n\
colour and position) and every link points to their address. The window velmora-rebrander, the\n\
command line velmora and the engine libdynapdf.so (built on qpdf, FreeType, fontconfig, HarfBuzz).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "VelmoraRebrander developers <dev@velmora.example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, fonts-urw-base35, fonts-dejavu-core, poppler-data")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils")
# Only what the install rules name goes into the package (no test programs, no static libraries).
set(CPACK_STRIP_FILES ON)
include(CPack)
