# The Debian package: its documentation files and the CPack settings.
# scripts/package.sh builds it (cpack -G DEB in an optimised build folder).

set(ASL_PACKAGE_NAME array-save-load)
set(ASL_MAINTAINER "The array-save-load developers <array-save-load@users.noreply.github.com>")
set(ASL_HOMEPAGE "https://github.com/array-save-load/array-save-load")

# The changelog is compressed without a time stamp inside (gzip -n), as
# Debian wants it.
add_custom_command(OUTPUT changelog.Debian.gz
  COMMAND sh -c "gzip -9nc \"$0\" > \"$1\"" ${CMAKE_CURRENT_LIST_DIR}/changelog changelog.Debian.gz
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/changelog
  VERBATIM)
add_custom_target(asl-changelog ALL DEPENDS changelog.Debian.gz)
set(ASL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/${ASL_PACKAGE_NAME})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.Debian.gz
        DESTINATION ${ASL_DOC_DIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME ${ASL_PACKAGE_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ASL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ASL_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ASL_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${ASL_HOMEPAGE})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The libraries it links (dpkg-shlibdeps), plus the fonts that show its
# Japanese texts, each with the alternatives a Japanese desktop already has.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "fonts-ipafont-gothic | fonts-japanese-gothic, fonts-ipafont-mincho | fonts-japanese-mincho")
# The Japanese texts of Qt's file dialogs; and what a Wayland session needs:
# Qt's Wayland plugin, or XWayland for Qt's X11 one. Where XWayland is there
# already, nothing more is installed and the window keeps its designed
# place, which a Wayland client cannot choose; where neither is, the plugin
# comes (Debian 13's Qt recommends it anyway) and the window opens natively.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-wayland | xwayland")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
"sample program that saves two numeric arrays to a text file
A small desktop program with a Japanese user interface that shows how
numeric arrays are saved to a file and loaded back. The button 実行
computes y = x and y = 2x at 100 points and plots them as a red and a
green line in a chart; クリア clears them. The menu ファイル has セーブ,
which writes both arrays to a plain-text file, and ロード, which reads
such a file back into the arrays and the chart.")

include(CPack)
