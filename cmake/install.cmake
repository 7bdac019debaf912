# Installing like a desktop program: `cmake --install` puts the two programs in bin/, the engine library in
# the library folder, the menu entry, its icon, the MIME type of variables files, the man pages and the
# demo package in share/. `cpack -G DEB` (in the build folder) makes the Debian package of the same tree.
include(GNUInstallDirs)

set(VELMORA_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/velmora-rebrander)

# The programs load the engine by its bare name: the RUNPATH leads to it from bin/ wherever the tree is
# installed, and in the build tree (lib/ beside bin/, or their own folder). The programs of the build tree
# carry the installed RUNPATH as it is: a RUNPATH that CMake rewrites at install ends in the build tree with
# an empty entry, which the loader reads as the current folder (a library found there would be loaded).
set(VELMORA_PROGRAM_RPATH "\$ORIGIN/../${CMAKE_INSTALL_LIBDIR}")
if(NOT CMAKE_INSTALL_LIBDIR STREQUAL "lib")
  list(APPEND VELMORA_PROGRAM_RPATH "\$ORIGIN/../lib")
endif()
list(APPEND VELMORA_PROGRAM_RPATH "\$ORIGIN")
foreach(program velmora velmora-rebrander)
  if(TARGET ${program})
    set_target_properties(${program} PROPERTIES INSTALL_RPATH "${VELMORA_PROGRAM_RPATH}" BUILD_WITH_INSTALL_RPATH ON)
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
install(TARGETS dynapdf LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})

set(VELMORA_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/desktop)
install(FILES ${VELMORA_DESKTOP_DIR}/velmora-rebrander.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${VELMORA_DESKTOP_DIR}/velmora-rebrander.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${VELMORA_DESKTOP_DIR}/velmora-rebrander-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME velmora-rebrander.xml)

# Man pages, compressed as Debian ships them (-n: no time stamp, so the package is reproducible).
find_program(GZIP_PROGRAM gzip REQUIRED)
set(VELMORA_MAN_PAGES)
foreach(page velmora.1 velmora-rebrander.1)
  set(compressed ${CMAKE_BINARY_DIR}/man/${page}.gz)
  add_custom_command(OUTPUT ${compressed}
                     COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
                     COMMAND ${GZIP_PROGRAM} -9nc ${CMAKE_SOURCE_DIR}/man/${page} > ${compressed}
                     DEPENDS ${CMAKE_SOURCE_DIR}/man/${page} VERBATIM)
  list(APPEND VELMORA_MAN_PAGES ${compressed})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${VELMORA_MAN_PAGES})
install(FILES ${VELMORA_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(FILES ${CMAKE_SOURCE_DIR}/samples/file.dat ${CMAKE_SOURCE_DIR}/samples/variables.dat
        DESTINATION ${VELMORA_SHARE_DIR}/demo)
set(VELMORA_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/velmora-rebrander)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${VELMORA_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/samples/README.md DESTINATION ${VELMORA_DOC_DIR} RENAME package-format.md)
