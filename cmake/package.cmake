# What `cmake --install build --prefix P` puts in place, and the .deb that CPack makes from
# the same rules:
#   P/bin/Zkd, P/bin/Zkcomp                  the two programs under their own names
#   P/bin/zk-setup                           setup, under a name that shadows no command
#   P/bin/zk-install                         a link to the distribution's INSTALL.EXE, so the
#                                            installer's drive A: is the distribution
#   P/share/zk/dist/                         the distribution disk (build/dist)
#   P/share/zk/ZK.HLP                        the standard help file
#   P/share/zk/samples/                      the sample sources: macros and the sample maker
#   P/share/doc/zk/                          README.md and docs/
#   P/share/man/man1/                        the man pages
# Nothing named setup or install goes into bin/: every build on a machine runs coreutils'
# install, and a setup on PATH would be just as confusing.
include(GNUInstallDirs)

foreach(program Zkd Zkcomp)
  if(TARGET ${program})
    install(PROGRAMS $<TARGET_FILE:${program}> DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()
if(TARGET setup)
  install(PROGRAMS $<TARGET_FILE:setup> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME zk-setup)
endif()

set(ZK_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/zk)
set(ZK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/zk)
if(TARGET zk_dist)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/dist/ DESTINATION ${ZK_SHARE_DIR}/dist
          USE_SOURCE_PERMISSIONS)
  install(FILES ${CMAKE_BINARY_DIR}/dist/ZK.HLP DESTINATION ${ZK_SHARE_DIR})
  # A relative link, so that the tree works wherever it is unpacked (a scratch root, a
  # DESTDIR, the .deb's staging area).
  install(CODE "
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    file(REMOVE \"\${bin}/zk-install\")
    file(CREATE_LINK ../${ZK_SHARE_DIR}/dist/INSTALL.EXE \"\${bin}/zk-install\" SYMBOLIC)
    message(STATUS \"Installing: \${bin}/zk-install -> ../${ZK_SHARE_DIR}/dist/INSTALL.EXE\")")
endif()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/install/dist/MAC/ DESTINATION ${ZK_SHARE_DIR}/samples/MAC
        FILES_MATCHING PATTERN "*.MMM")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/setup/sample/ DESTINATION ${ZK_SHARE_DIR}/samples/setup
        USE_SOURCE_PERMISSIONS)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${ZK_DOC_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${ZK_DOC_DIR}
        PATTERN man EXCLUDE)
file(GLOB ZK_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
install(FILES ${ZK_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The .deb: `cpack -G DEB` in the build directory. Its dependencies are read off the
# programs by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zk-companions)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zk")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "companion programs of the Zk editor: setup, macro compiler, directory display, installer")
set(CPACK_PACKAGE_DESCRIPTION
    "zk-setup edits the editor's settings file Z.ENV, its keyboard maps and macro sets from a\n\
menu; Zkcomp compiles and decompiles its macros; Zkd is a directory display with text and\n\
hex viewers; zk-install installs the product from the distribution in /usr/share/zk/dist.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zk companion programs <zk@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "man-db")
include(CPack)
