# The Windows program as a portable zip and an NSIS installer (cpack -G ZIP
# and -G NSIS): the program, the Qt libraries and plugins it loads, the
# compiler's runtime, Qt's Japanese texts, the README, the licence and Qt's
# licence texts. Qt is linked dynamically, so that its LGPL libraries can be
# replaced.

get_filename_component(ASL_QT_PREFIX "${Qt6_DIR}/../../.." ABSOLUTE)
# The compiler's runtime, from Debian's mingw-w64 packages (posix threads).
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE ASL_LIBSTDCXX OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_seh-1.dll
                OUTPUT_VARIABLE ASL_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(ASL_WINPTHREAD libwinpthread-1.dll PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(ASL_WINDOWS_RUNTIME
  ${ASL_QT_PREFIX}/bin/Qt6Core.dll
  ${ASL_QT_PREFIX}/bin/Qt6Gui.dll
  ${ASL_QT_PREFIX}/bin/Qt6Widgets.dll
  ${ASL_LIBSTDCXX} ${ASL_LIBGCC} ${ASL_WINPTHREAD})

install(FILES ${ASL_WINDOWS_RUNTIME} DESTINATION .)
install(FILES ${ASL_QT_PREFIX}/plugins/platforms/qwindows.dll DESTINATION platforms)
install(FILES ${ASL_QT_PREFIX}/plugins/styles/qwindowsvistastyle.dll DESTINATION styles)
# CPack strips only what the project built; the libraries' symbols go too.
install(CODE "
  file(GLOB_RECURSE libraries \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
  execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \${libraries} COMMAND_ERROR_IS_FATAL ANY)
")
# Qt's texts of its dialogs and buttons, found through qt.conf.
find_file(ASL_QT_TEXTS_JA qtbase_ja.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
install(FILES ${ASL_QT_TEXTS_JA} DESTINATION translations)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/qt.conf DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
install(DIRECTORY ${ASL_QT_PREFIX}/licenses/ DESTINATION licenses/qt)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME array-save-load)
set(CPACK_PACKAGE_VENDOR "The array-save-load developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_FILE_NAME array-save-load-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY array-save-load)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Saves two numeric arrays to a text file and loads them back")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
# The Start-menu entry: the program under its own name.
set(CPACK_PACKAGE_EXECUTABLES array-save-load array-save-load)
# A 64-bit installer: Debian's nsis has the 64-bit stubs, and a 64-bit
# program belongs in the 64-bit program folder.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_PACKAGE_NAME array-save-load)
set(CPACK_NSIS_DISPLAY_NAME array-save-load)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/app/icons/array-save-load.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/app/icons/array-save-load.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME array-save-load.exe)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
include(CPack)
