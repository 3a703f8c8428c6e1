# What `cmake --install` lays out, and the Debian package CPack makes of it (`make package`).
include(GNUInstallDirs)

# setupchk is built only where its sources are.
set(setupcnv_tools setupcnv rsdump)
if(TARGET setupchk)
  list(APPEND setupcnv_tools setupchk)
endif()

install(TARGETS ${setupcnv_tools} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
foreach(tool ${setupcnv_tools})
  install(FILES ${PROJECT_SOURCE_DIR}/doc/${tool}.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The stand-in main program must stay executable.
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/demo DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples
        USE_SOURCE_PERMISSIONS)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME setupcnv)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Furlongworks suite maintainers <setupcnv@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "SETUP.TXT to RACESETUP conversion of the Furlongworks racing suite")
set(CPACK_PACKAGE_DESCRIPTION
    "setupcnv appends one 253-byte race set-up record per line of a fixed-column setup file to
the suite's racesetu.fil, then starts the suite's main program in its place. rsdump lists
the records; setupchk checks a setup file without writing anything.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The run-time libraries (libc, libstdc++, libtinfo) as dpkg-shlibdeps finds them in the binaries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
