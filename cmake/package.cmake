# What `cmake --install build --prefix P` puts in place, and the .deb that CPack makes from
# the same rules:
#   P/lib/zk/dist/                           the distribution disk (build/dist), its four
#                                            programs stripped
#   P/bin/Zkd, P/bin/Zkcomp                  links to the distribution's ZKD.EXE, ZKCOMP.EXE
#   P/bin/zk-setup                           a link to SETUP.EXE, a name that shadows no command
#   P/bin/zk-install                         a link to INSTALL.EXE, so the installer's drive A:
#                                            is the distribution
#   P/share/zk/ZK.HLP                        the standard help file
#   P/share/zk/samples/                      the sample sources: macros and the sample maker
#   P/share/doc/zk-companions/               README.md, docs/, copyright, changelog.gz
#   P/share/man/man1/                        the man pages, compressed
# Nothing named setup or install goes into bin/: every build on a machine runs coreutils'
# install, and a setup on PATH would be just as confusing. Each program is installed once:
# the commands are relative links into the distribution, so the tree works wherever it is
# unpacked (a scratch root, a DESTDIR, the .deb's staging area).
include(GNUInstallDirs)

set(ZK_PACKAGE_NAME zk-companions)
set(ZK_SHARE_DIR ${CMAKE_INSTALL_DATADIR}/zk)
# The distribution holds programs: it is architecture-dependent and goes under lib/.
set(ZK_DIST_INSTALL_DIR lib/zk/dist)
set(ZK_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${ZK_PACKAGE_NAME})

# The maintainer of the .deb: the packager's own, from Debian's DEBFULLNAME and DEBEMAIL when
# they are set. The project has no mail host of its own; the default names a reserved domain
# that can never reach a third party.
set(zk_maintainer "Zk companion programs <zk-companions@packages.invalid>")
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  if(DEFINED ENV{DEBFULLNAME} AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(zk_maintainer "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    set(zk_maintainer "$ENV{DEBEMAIL}")
  endif()
endif()
set(ZK_PACKAGE_MAINTAINER "${zk_maintainer}" CACHE STRING "The Maintainer of the .deb")

if(TARGET zk_dist)
  install(DIRECTORY ${CMAKE_BINARY_DIR}/dist/ DESTINATION ${ZK_DIST_INSTALL_DIR}
          USE_SOURCE_PERMISSIONS)
  install(FILES ${CMAKE_BINARY_DIR}/dist/ZK.HLP DESTINATION ${ZK_SHARE_DIR})
  # The programs lose their symbols and the sections Debian's packages never carry, as
  # dh_strip does; the build tree keeps them for debugging.
  install(CODE "
    set(dist \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ZK_DIST_INSTALL_DIR}\")
    foreach(program INSTALL.EXE SETUP.EXE ZKD.EXE ZKCOMP.EXE)
      if(EXISTS \"\${dist}/\${program}\")
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment
                                --remove-section=.note \"\${dist}/\${program}\"
                        RESULT_VARIABLE stripped)
        if(NOT stripped EQUAL 0)
          message(FATAL_ERROR \"cannot strip \${dist}/\${program}\")
        endif()
      endif()
    endforeach()
    set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
    file(MAKE_DIRECTORY \"\${bin}\")
    foreach(pair zk-install=INSTALL.EXE zk-setup=SETUP.EXE Zkd=ZKD.EXE Zkcomp=ZKCOMP.EXE)
      string(REPLACE \"=\" \";\" pair \"\${pair}\")
      list(GET pair 0 command)
      list(GET pair 1 program)
      if(EXISTS \"\${dist}/\${program}\")
        file(REMOVE \"\${bin}/\${command}\")
        file(CREATE_LINK ../${ZK_DIST_INSTALL_DIR}/\${program} \"\${bin}/\${command}\" SYMBOLIC)
        message(STATUS \"Installing: \${bin}/\${command} -> ../${ZK_DIST_INSTALL_DIR}/\${program}\")
      endif()
    endforeach()")
else()
  # A build without the distribution installs the programs themselves.
  foreach(program Zkd Zkcomp)
    if(TARGET ${program})
      install(PROGRAMS $<TARGET_FILE:${program}> DESTINATION ${CMAKE_INSTALL_BINDIR})
    endif()
  endforeach()
  if(TARGET setup)
    install(PROGRAMS $<TARGET_FILE:setup> DESTINATION ${CMAKE_INSTALL_BINDIR} RENAME zk-setup)
  endif()
endif()

install(DIRECTORY ${CMAKE_SOURCE_DIR}/install/dist/MAC/ DESTINATION ${ZK_SHARE_DIR}/samples/MAC
        FILES_MATCHING PATTERN "*.MMM")
install(DIRECTORY ${CMAKE_SOURCE_DIR}/setup/sample/ DESTINATION ${ZK_SHARE_DIR}/samples/setup
        USE_SOURCE_PERMISSIONS)

install(FILES ${CMAKE_SOURCE_DIR}/setup/completion/zk-setup
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${ZK_DOC_DIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs/ DESTINATION ${ZK_DOC_DIR}
        PATTERN man EXCLUDE)

# The man pages and the changelog, compressed as Debian wants them: gzip -9n, so that the
# same source gives the same bytes (no name, no time).
find_program(ZK_GZIP gzip REQUIRED)
set(zk_compressed)
function(zk_gzip source output)
  get_filename_component(directory ${output} DIRECTORY)
  string(REGEX REPLACE "\\.gz$" "" plain ${output})
  add_custom_command(OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${plain}
    COMMAND ${ZK_GZIP} -9nf ${plain}
    DEPENDS ${source}
    VERBATIM)
  set(zk_compressed ${zk_compressed} ${output} PARENT_SCOPE)
endfunction()
file(GLOB ZK_MAN_PAGES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/man/*.1)
set(zk_man_compressed)
foreach(page ${ZK_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  zk_gzip(${page} ${CMAKE_BINARY_DIR}/package/man/${name}.gz)
  list(APPEND zk_man_compressed ${CMAKE_BINARY_DIR}/package/man/${name}.gz)
endforeach()
zk_gzip(${CMAKE_SOURCE_DIR}/cmake/package/changelog ${CMAKE_BINARY_DIR}/package/changelog.gz)
add_custom_target(zk_package_files ALL DEPENDS ${zk_compressed})
install(FILES ${zk_man_compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_BINARY_DIR}/package/changelog.gz ${CMAKE_SOURCE_DIR}/cmake/package/copyright
        DESTINATION ${ZK_DOC_DIR})
# The tags that lintian may keep, each with its reason.
install(FILES ${CMAKE_SOURCE_DIR}/cmake/package/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${ZK_PACKAGE_NAME})

# The .deb: `cpack -G DEB` in the build directory. Its dependencies are read off the
# programs by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZK_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zk")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "settings, macro and directory tools of the Zk editor")
# The extended description, under the synopsis that CPack puts first; lines within the 80
# columns that lintian allows.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "zk-setup edits the editor's settings file Z.ENV, its keyboard maps and\n\
macro sets from a menu. Zkcomp compiles and decompiles its macros. Zkd\n\
is a directory display with text and hex viewers. zk-install installs\n\
the product from its distribution in /usr/lib/zk/dist.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The programs load ncurses' terminfo library by its soname when a terminal needs it
# (platform/tinfo_library.h), so no program names it for the shared library dependencies.
if(ZK_TINFO_SONAME STREQUAL "libtinfo.so.6")
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libtinfo6")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "man-db")
include(CPack)
