# What `cmake --install` lays out, and the Debian package made from it:
#   bin/                   orvantis, orva, orvautil
#   share/orvantis/        the installation data (windows, help lines, forms,
#                          letters, scripts, control files), found by the
#                          programs relative to their own folder
#   share/doc/orvantis/    the README and the design notes
install(TARGETS orvantis orva orvautil RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY ${CMAKE_BINARY_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orvantis)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/ARCHITECTURE.md
              ${PROJECT_SOURCE_DIR}/docs/keys.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The installed programs look for their data at bin/../share/orvantis; a
# layout with other folders says so here.
file(RELATIVE_PATH ORV_DATA_FROM_BIN
     ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/orvantis)
target_compile_definitions(orv_client PRIVATE ORV_DATA_FROM_BIN="${ORV_DATA_FROM_BIN}")

# `cpack -G DEB` in the build folder: the dependencies are those of the
# shared libraries the programs link (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME orvantis)
set(CPACK_PACKAGE_VENDOR "Orvantis")
set(CPACK_PACKAGE_CONTACT "Orvantis developers <orvantis@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_INSTALL_DIRECTORY orvantis)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The PDF printer's monospaced font; the time zones and their rules that
# the date library reads (calling hours in the client's own time).
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, tzdata")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A salesperson keeps a file of clients, builds call lists, calls clients one\n after another, records every call and prints reports, labels and form\n letters from the same data; several people may share the data at once.\n orvantis is the contact manager, orva the system menu, orvautil the\n maintenance command for the data files.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
