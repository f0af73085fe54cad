# The windows' English: translations/datrelle_en.ts, kept in the sources,
# compiled by Qt's lrelease (Debian's qt6-l10n-tools) into datrelle_en.qm
# beside the built program (<build>/app/translations, where
# FindTranslation looks first) and installed into share/datrelle/translations.
#
# The Japanese texts in the sources are the source texts. After a text
# changed, `cmake --build --preset dev --target datrelle_update_translations`
# brings the .ts up to date (new texts come in unfinished); the test
# translations_complete fails while any entry is unfinished, vanished or
# missing.

# lupdate reads these folders of the sources, with these options, in the
# update target and in the test alike.
set(DATRELLE_TR_SOURCES app controls/qt viewer/qt util/qt platform/qt)
# -I.: the sources include from the root, and lupdate needs the headers to
# know the classes whose tr() a source file calls.
set(DATRELLE_TR_OPTIONS -silent -locations none -extensions cpp,h -target-language en -I.)
set(DATRELLE_TR_TS ${PROJECT_SOURCE_DIR}/translations/datrelle_en.ts)

# Qt's tools live in Qt's own folder of programs (/usr/lib/qt6/bin on
# Debian), which is not on the PATH.
set(datrelle_qt_bin ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS})
find_program(DATRELLE_LRELEASE NAMES lrelease lrelease-qt6 HINTS ${datrelle_qt_bin} REQUIRED)
find_program(DATRELLE_LUPDATE NAMES lupdate lupdate-qt6 HINTS ${datrelle_qt_bin} REQUIRED)
find_program(DATRELLE_LCONVERT NAMES lconvert lconvert-qt6 HINTS ${datrelle_qt_bin} REQUIRED)

set(DATRELLE_TR_QM_DIR ${PROJECT_BINARY_DIR}/app/translations)
set(DATRELLE_TR_QM ${DATRELLE_TR_QM_DIR}/datrelle_en.qm)
add_custom_command(OUTPUT ${DATRELLE_TR_QM}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${DATRELLE_TR_QM_DIR}
    COMMAND ${DATRELLE_LRELEASE} -silent -nounfinished ${DATRELLE_TR_TS} -qm ${DATRELLE_TR_QM}
    DEPENDS ${DATRELLE_TR_TS}
    COMMENT "Compiling the English translation"
    VERBATIM)
add_custom_target(datrelle_translations ALL DEPENDS ${DATRELLE_TR_QM})
install(FILES ${DATRELLE_TR_QM} DESTINATION share/datrelle/translations)

add_custom_target(datrelle_update_translations
    COMMAND ${DATRELLE_LUPDATE} ${DATRELLE_TR_OPTIONS} ${DATRELLE_TR_SOURCES} -ts ${DATRELLE_TR_TS}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    COMMENT "Updating translations/datrelle_en.ts from the sources"
    VERBATIM)
