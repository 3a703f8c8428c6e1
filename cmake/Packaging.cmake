# What `cmake --install` lays out, and the Debian package CPack makes of it (`make package`).
include(GNUInstallDirs)

# setupchk is built only where its sources are.
set(setupcnv_tools setupcnv rsdump)
if(TARGET setupchk)
  list(APPEND setupcnv_tools setupchk)
endif()

install(TARGETS ${setupcnv_tools} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# The man pages carry the project's version in their footer (.Os) and the documentation's
# directory under the prefix they are installed to, and are installed compressed, as Debian's
# policy asks. gzip -n keeps the time stamp out, so the same page gives the same bytes. The
# build fills them in for the prefix it is configured with (the man page test lints those);
# the install fills them in again for the prefix it is given (`cmake --install --prefix`).
set(setupcnv_man_dir ${PROJECT_BINARY_DIR}/man)
set(SETUPCNV_DOC_DIR ${CMAKE_INSTALL_FULL_DOCDIR})
foreach(tool ${setupcnv_tools})
  configure_file(${PROJECT_SOURCE_DIR}/doc/${tool}.1 ${setupcnv_man_dir}/${tool}.1 @ONLY)
endforeach()
install(CODE "
  set(PROJECT_VERSION \"${PROJECT_VERSION}\")
  set(SETUPCNV_DOC_DIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DOCDIR}\")
  set(installed_man_dir \"${setupcnv_man_dir}/installed\")
  foreach(tool ${setupcnv_tools})
    configure_file(\"${PROJECT_SOURCE_DIR}/doc/\${tool}.1\" \"\${installed_man_dir}/\${tool}.1\" @ONLY)
    execute_process(COMMAND gzip -9 -n -f -k \${tool}.1 WORKING_DIRECTORY \${installed_man_dir}
                    COMMAND_ERROR_IS_FATAL ANY)
    file(INSTALL \"\${installed_man_dir}/\${tool}.1.gz\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_MANDIR}/man1\")
  endforeach()
")

# The Debian changelog goes in compressed too; the copyright file as it is.
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
                   COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/debian/changelog >changelog.gz
                   DEPENDS ${PROJECT_SOURCE_DIR}/debian/changelog
                   WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
add_custom_target(changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz ${PROJECT_SOURCE_DIR}/debian/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# lintian's overrides belong to the Debian package alone: a `make install` under another
# prefix has no lintian to read them. The package is everything an install lays out, and
# this component besides.
install(FILES ${PROJECT_SOURCE_DIR}/debian/setupcnv.lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME setupcnv
        COMPONENT debian_package EXCLUDE_FROM_ALL)

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/doc/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/doc
        FILES_MATCHING PATTERN "*.md")
# The stand-in main program must stay executable.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/demo DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        USE_SOURCE_PERMISSIONS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME setupcnv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Furlongworks suite maintainers <setupcnv@furlongworks.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "SETUP.TXT to RACESETUP conversion of the Furlongworks racing suite")
# Lines of at most 80 columns, as Debian's policy asks of a description.
set(CPACK_PACKAGE_DESCRIPTION
    "setupcnv appends one 253-byte race set-up record per line of a fixed-column
setup file to the suite's racesetu.fil, then starts the suite's main program in
its place. rsdump lists the records; setupchk checks a setup file without
writing anything.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};ALL;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};debian_package;/")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The conversion tells a user with Unix line ends to run unix2dos.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS dos2unix)
# The run-time libraries (libc, libstdc++, libtinfo) as dpkg-shlibdeps finds them in the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
