# cmake -DLUPDATE=... -DLCONVERT=... -DSOURCE_DIR=... -DTS=... -DWORK=...
#       "-DSOURCES=a;b" "-DOPTIONS=..." -P CheckTranslations.cmake
#
# Runs lupdate over the sources into a copy of the translation and fails
# when the copy has an entry that is not finished: a text of the sources
# the translation lacks comes in "unfinished", a translated text the
# sources no longer have stays as "vanished". lconvert keeps only those
# (it drops the finished ones), and what is left is listed. The files stay
# in WORK for a look.
file(MAKE_DIRECTORY ${WORK})
set(copy ${WORK}/datrelle_en.ts)
set(left ${WORK}/left.ts)
file(COPY_FILE ${TS} ${copy})
execute_process(COMMAND ${LUPDATE} ${OPTIONS} ${SOURCES} -ts ${copy}
    WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lupdate failed (${status}):\n${out}")
endif()
execute_process(COMMAND ${LCONVERT} -no-finished -i ${copy} -o ${left}
    RESULT_VARIABLE status
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "lconvert failed (${status}):\n${out}")
endif()
file(READ ${left} text)
string(REGEX MATCHALL "<message" entries "${text}")
list(LENGTH entries count)
if(count GREATER 0)
    message(FATAL_ERROR "translations/datrelle_en.ts is not complete: ${count} entries are "
        "unfinished, missing or vanished:\n${text}\n"
        "Run the target datrelle_update_translations, then translate the unfinished entries "
        "and delete the vanished ones.")
endif()
# A translation marked finished but left empty would show nothing at all.
file(READ ${copy} text)
if(text MATCHES "<translation></translation>|<translation/>|<numerusform></numerusform>")
    message(FATAL_ERROR "translations/datrelle_en.ts has an empty translation")
endif()
message(STATUS "translations/datrelle_en.ts: every text of the sources is translated")
