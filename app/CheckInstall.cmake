# cmake -DBUILD_DIR=<build> -DPREFIX=<scratch prefix> -P CheckInstall.cmake
cmake_policy(VERSION 3.22)
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(paths
    bin/array-save-load
    share/applications/array-save-load.desktop
    share/metainfo/io.github.array_save_load.array_save_load.metainfo.xml
    share/man/man1/array-save-load.1
    share/icons/hicolor/scalable/apps/array-save-load.svg)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND paths share/icons/hicolor/${size}x${size}/apps/array-save-load.png)
endforeach()
foreach(path IN LISTS paths)
  if(NOT EXISTS ${PREFIX}/${path})
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endforeach()
# Debian wants the folders 0755 whatever the umask of the build.
file(GLOB_RECURSE folders LIST_DIRECTORIES true ${PREFIX}/*)
foreach(folder IN LISTS folders)
  if(IS_DIRECTORY ${folder})
    execute_process(COMMAND stat -c %a ${folder} OUTPUT_VARIABLE mode OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT mode STREQUAL "755")
      message(FATAL_ERROR "folder ${folder} has mode ${mode}, not 755")
    endif()
  endif()
endforeach()
file(STRINGS ${PREFIX}/share/applications/array-save-load.desktop entry)
foreach(line "[Desktop Entry]" "Type=Application" "Exec=array-save-load" "Icon=array-save-load")
  if(NOT line IN_LIST entry)
    message(FATAL_ERROR "desktop entry lacks ${line}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
