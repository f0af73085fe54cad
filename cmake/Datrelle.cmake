# datrelle_add_library(NAME [QT] SOURCES ... DEPS ...)
# A folder's library. While a folder has no sources yet the target is an
# interface library, so the link graph stays the same from the first commit on.
function(datrelle_add_library name)
    cmake_parse_arguments(A "" "" "SOURCES;DEPS" ${ARGN})
    if(A_SOURCES)
        add_library(${name} STATIC ${A_SOURCES})
        target_link_libraries(${name} PUBLIC ${A_DEPS})
    else()
        add_library(${name} INTERFACE)
        target_link_libraries(${name} INTERFACE ${A_DEPS})
    endif()
endfunction()
