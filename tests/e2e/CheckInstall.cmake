cmake_minimum_required(VERSION 3.25)
# cmake -DBUILD_DIR=<build> -DPREFIX=<empty folder> -P CheckInstall.cmake
# Installs the build into PREFIX and checks the layout a Linux desktop
# expects: the programs, the help page and the English translation with the
# program's data, the desktop
# entry, the icon in the hicolor theme at every size, the manual pages,
# the AppStream metadata and the shell completion.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "cmake --install failed: ${status}")
endif()

set(desktop share/applications/io.github.datrelle.Datrelle.desktop)
set(expected bin/datrelle bin/datrelle-cli share/datrelle/help/index.html
    share/datrelle/translations/datrelle_en.qm ${desktop}
    share/icons/hicolor/scalable/apps/datrelle.svg
    share/metainfo/io.github.datrelle.Datrelle.metainfo.xml
    share/man/man1/datrelle.1.gz share/man/man1/datrelle-cli.1.gz
    share/bash-completion/completions/datrelle-cli
    share/doc/datrelle/copyright share/doc/datrelle/changelog.gz
    share/lintian/overrides/datrelle)
foreach(size 16 24 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/datrelle.png)
endforeach()
foreach(file IN LISTS expected)
    if(NOT EXISTS ${PREFIX}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
execute_process(COMMAND test -x ${PREFIX}/bin/datrelle RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "bin/datrelle is not executable")
endif()

# The translation is a compiled Qt translation: its file starts with the
# 16 bytes of Qt's .qm magic number.
file(READ ${PREFIX}/share/datrelle/translations/datrelle_en.qm qm_magic LIMIT 16 HEX)
if(NOT qm_magic STREQUAL "3cb86418caef9c95cd211cbf60a1bddd")
    message(FATAL_ERROR "share/datrelle/translations/datrelle_en.qm is no Qt translation")
endif()

# Each PNG is a square of its folder's size: width and height sit at
# bytes 16-23 of the IHDR chunk.
foreach(size 16 24 32 48 64 128 256)
    file(READ ${PREFIX}/share/icons/hicolor/${size}x${size}/apps/datrelle.png head
         LIMIT 24 HEX)
    string(SUBSTRING "${head}" 0 16 magic)
    string(SUBSTRING "${head}" 32 8 width)
    string(SUBSTRING "${head}" 40 8 height)
    math(EXPR want "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(REPLACE "0x" "" want "${want}")
    string(LENGTH "${want}" len)
    while(len LESS 8)
        string(PREPEND want "0")
        math(EXPR len "${len} + 1")
    endwhile()
    if(NOT magic STREQUAL "89504e470d0a1a0a" OR NOT width STREQUAL want OR NOT height STREQUAL want)
        message(FATAL_ERROR "${size}x${size}/apps/datrelle.png is not a ${size} x ${size} PNG")
    endif()
endforeach()

# The desktop entry: the keys a launcher needs, Exec without arguments.
file(STRINGS ${PREFIX}/${desktop} entry ENCODING UTF-8)
foreach(line "[Desktop Entry]" "Type=Application" "Name=Datrelle" "Exec=datrelle"
             "Icon=datrelle" "Categories=Graphics;Photography;" "Terminal=false")
    if(NOT line IN_LIST entry)
        message(FATAL_ERROR "${desktop} lacks the line: ${line}")
    endif()
endforeach()
set(comments 0)
foreach(line IN LISTS entry)
    if(line MATCHES "^Comment(\\[ja\\])?=.")
        math(EXPR comments "${comments} + 1")
    endif()
endforeach()
if(NOT comments EQUAL 2)
    message(FATAL_ERROR "${desktop} needs a Comment and a Comment[ja]")
endif()
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
if(DESKTOP_FILE_VALIDATE)
    execute_process(COMMAND ${DESKTOP_FILE_VALIDATE} ${PREFIX}/${desktop}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "desktop-file-validate rejects ${desktop}")
    endif()
endif()
message(STATUS "install layout in ${PREFIX}: ok")
