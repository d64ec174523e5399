# The Debian package, built by CPack from the install rules (cmake/Install.cmake): `make package`
# gives build/tablemill_<version>_amd64.deb. CPack rather than a debian/ folder: the package then
# takes its version from project() like the programs do, and its files from the one set of
# install rules, with no second description of either to keep in step. dpkg-shlibdeps (from
# dpkg-dev) computes the library dependencies from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tablemill)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Team Brindlewick <support@brindlewick.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "copy tables between two MySQL or MariaDB databases")
set(CPACK_PACKAGE_DESCRIPTION
    "Tablemill keeps two connection profiles on a login screen, tests them, and
lists the tables of both databases side by side. There you send selected
tables to the other database (columns recreated, every row copied), delete
tables, or rename one.

tablemill-cli runs the same operations on the same saved profiles from a
terminal or a script.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.brindlewick.example/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The windows ask for Arial; Liberation Sans has the same metrics, so the layout fits.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation | fonts-liberation2")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
