# The Debian package: `cmake --build <build> --target package` makes
# pendravisor_<version>_<arch>.deb of everything the install step installs, with the
# dependencies computed from the binaries.

set(PENDRAVISOR_MAINTAINER "Pendravisor <pendravisor@example.org>" CACHE STRING
    "Maintainer of the Debian package, as Name <address>")

# Debian wants the copyright and the changelog of a package in its doc folder.
string(REGEX MATCH "[0-9][0-9][0-9][0-9]" SVX_COPYRIGHT_YEARS "${SVX_COPYRIGHT}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C
                        date -u -R -d "${PENDRAVISOR_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE SVX_CHANGELOG_DATE OUTPUT_STRIP_TRAILING_WHITESPACE)
set(svx_pkg ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/deb/copyright.in ${svx_pkg}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/deb/changelog.in ${svx_pkg}/changelog @ONLY)
add_custom_command(OUTPUT ${svx_pkg}/changelog.gz COMMAND gzip -9nkf ${svx_pkg}/changelog
                   DEPENDS ${svx_pkg}/changelog VERBATIM)
add_custom_target(package-changelog ALL DEPENDS ${svx_pkg}/changelog.gz)
install(FILES ${svx_pkg}/copyright ${svx_pkg}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/pendravisor)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/deb/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME pendravisor)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pendravisor)
set(CPACK_PACKAGE_VENDOR "${SVX_COMPANY}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "commissioning tool for Servalonix servo drives")
set(CPACK_PACKAGE_DESCRIPTION_FILE ${CMAKE_SOURCE_DIR}/packaging/deb/description)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${PENDRAVISOR_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The toolkit's own dialogs (file choice, buttons) in German.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n")
# The adapter library sits in the loader's folder: the loader's cache is renewed by trigger.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_SOURCE_DIR}/packaging/deb/triggers)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
