# Installers that Debian's own tools do not build (the Debian package is
# built from debian/ with dpkg-buildpackage): CPack's settings that every
# generator shares. A generator's own settings, a Windows installer's say,
# go below them.

set(CPACK_PACKAGE_NAME array-save-load)
set(CPACK_PACKAGE_VENDOR "The array-save-load developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Plot two lines and save their arrays to a text file")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://github.com/array-save-load/array-save-load")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

include(CPack)
