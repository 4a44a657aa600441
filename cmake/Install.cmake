# What an installation holds, and the packages that CPack makes of it.
#
# On Linux, under the prefix:
#   bin/ranvik                                 the operator's tool
#   lib/ranvik/Dropshelf, lib/ranvik/Difforge  the program folder: Dropshelf finds
#                                              Difforge and its dat/, web/ and
#                                              versions.ini beside itself, so an
#                                              operator's own program folder is a
#                                              copy of this one
#   share/man/man1/ranvik.1, Dropshelf.1, Difforge.1
#   share/bash-completion/completions/ranvik
#   share/applications/ranvik-dropshelf.desktop  hands a dropped file to lib/ranvik/Dropshelf
#   share/doc/ranvik/protocol.md               how a client updates its database
#   the client library, its header, pkg-config file and CMake package
#                                              (cmake/ClientPackage.cmake)
#   lib/python3/dist-packages/ranvik           the Python package over the client
#                                              library, where Debian's python3
#                                              finds it under /usr
# On Windows the three programs and README.txt stand side by side in one
# folder, which is the program folder: the zip is for operators.
include(GNUInstallDirs)

if(WIN32)
  set(RANVIK_TOOL_DIR .)
  set(RANVIK_PROGRAM_DIR .)
else()
  set(RANVIK_TOOL_DIR ${CMAKE_INSTALL_BINDIR})
  set(RANVIK_PROGRAM_DIR lib/ranvik)
endif()

install(TARGETS Dropshelf Difforge RUNTIME DESTINATION ${RANVIK_PROGRAM_DIR})
if(TARGET ranvik)
  install(TARGETS ranvik RUNTIME DESTINATION ${RANVIK_TOOL_DIR})
endif()

if(WIN32)
  # Notepad on older Windows wants the byte-order mark (in the source) and CRLF.
  configure_file(docs/windows/README.txt ${PROJECT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
else()
  set(pages Dropshelf Difforge)
  if(TARGET ranvik)
    list(APPEND pages ranvik)
    install(FILES tools/ranvik/completion.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
            RENAME ranvik)
  endif()
  foreach(page ${pages})
    configure_file(docs/man/${page}.1.in ${PROJECT_BINARY_DIR}/man/${page}.1 @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/man/${page}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endforeach()

  # The entry names the installed Dropshelf by its full path, which is known
  # only at install time (cmake --install --prefix, or the package's /usr).
  set(desktopEntry ${PROJECT_BINARY_DIR}/ranvik-dropshelf.desktop)
  install(CODE "
    set(DROPSHELF_PATH \"\${CMAKE_INSTALL_PREFIX}/${RANVIK_PROGRAM_DIR}/Dropshelf\")
    configure_file(\"${PROJECT_SOURCE_DIR}/publisher/ranvik-dropshelf.desktop.in\" \"${desktopEntry}\" @ONLY)")
  install(FILES ${desktopEntry} DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  install(FILES docs/protocol.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/ranvik)
  include(cmake/ClientPackage.cmake)

  set(RANVIK_PYTHON_DIR lib/python3/dist-packages)
  install(DIRECTORY python/ranvik DESTINATION ${RANVIK_PYTHON_DIR} FILES_MATCHING PATTERN "*.py" PATTERN py.typed
          PATTERN __pycache__ EXCLUDE)
endif()

set(CPACK_PACKAGE_NAME ranvik)
set(CPACK_PACKAGE_VENDOR "Ranvik developers")
set(CPACK_PACKAGE_CONTACT "Ranvik developers <ranvik@example.org>")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Publishes incremental patches of the Ranvik IP-location database")
set(CPACK_PACKAGE_DESCRIPTION "Dropshelf takes a new release of the database, archives it and publishes the
version list; Difforge writes the small patch from each earlier release.
ranvik builds, shows and patches databases. The client library
(libranvik_client) looks addresses up and keeps a database up to date; the
Python package ranvik calls it from Python 3.")
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ranvik-${PROJECT_VERSION}-windows-x64)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  # The libraries that the programs link, as dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # And for programs that link the client library: any later 1.x will do.
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  # The dialogs that Dropshelf shows when started from the desktop, and a font
  # with the Chinese characters of their texts.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "zenity, fonts-wqy-microhei | fonts-noto-cjk")
  # For the Python package, which needs nothing else.
  set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3 (>= 3.11)")
  set(RANVIK_PYTHON_INSTALLED ${CPACK_PACKAGING_INSTALL_PREFIX}/${RANVIK_PYTHON_DIR})
  configure_file(cmake/debian/prerm.in ${PROJECT_BINARY_DIR}/debian/prerm @ONLY)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_BINARY_DIR}/debian/prerm)
  # Maintainer scripts executable, whatever the umask of the build.
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
endif()
include(CPack)
