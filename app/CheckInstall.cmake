# cmake -DBUILD_DIR=<build> -DPREFIX=<scratch prefix> -P CheckInstall.cmake
cmake_policy(VERSION 3.22)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
foreach(path
    bin/array-save-load
    share/applications/array-save-load.desktop
    share/icons/hicolor/scalable/apps/array-save-load.svg
    share/icons/hicolor/48x48/apps/array-save-load.png)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
file(STRINGS ${PREFIX}/share/applications/array-save-load.desktop entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=array-save-load" "Icon=array-save-load")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
