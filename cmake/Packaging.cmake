# What a Debian system expects beside the programs, and the .deb that CPack
# makes of the install (./scripts/package).
#
# Installed by every `cmake --install`, wherever the prefix: the manual
# pages, the bash completion of datrelle-cli, the copyright file and the
# changelog; with the windows, the AppStream metadata. The sources are in
# packaging/.
#
# Lintian (./scripts/check-package) reports no error and no warning on the
# package. What it still says at the "info" level, and why it stays:
#   - package-contains-documentation-outside-usr-share-doc for
#     usr/share/datrelle/help/index.html: the program opens that page from
#     its Help menu, and a package must not need /usr/share/doc to work
#     (minimal systems leave it out), so the page lives with the program's
#     data.
#   - packaging/lintian-overrides (installed as lintian wants it) takes the
#     two tags of a maintainer without an address: the Maintainer field and
#     the changelog's trailer name "Datrelle developers" and no address,
#     as there is none yet.
#   - spelling-error-in-binary "anothe another", "leat least" and "mor
#     more": in no text of ours. The compiler writes short messages such as
#     "locked by another program" into memory as overlapping 8-byte pieces,
#     and the pieces read side by side look like a doubled word.

set(packaging_src ${PROJECT_SOURCE_DIR}/packaging)
set(packaging_out ${PROJECT_BINARY_DIR}/packaging)

# Manual pages and the changelog are compressed as Debian keeps them:
# gzip -9, and -n so that no file name or time stamp makes two builds of
# the same sources differ.
find_program(DATRELLE_GZIP gzip REQUIRED)
set(pages datrelle-cli)
if(DATRELLE_WITH_QT)
    list(APPEND pages datrelle)
endif()
set(compressed)
foreach(page IN LISTS pages)
    configure_file(${packaging_src}/${page}.1.in ${packaging_out}/${page}.1 @ONLY)
    list(APPEND compressed ${packaging_out}/${page}.1)
endforeach()
configure_file(${packaging_src}/changelog ${packaging_out}/changelog COPYONLY)
list(APPEND compressed ${packaging_out}/changelog)
set(compressed_gz)
foreach(file IN LISTS compressed)
    add_custom_command(OUTPUT ${file}.gz
        COMMAND ${DATRELLE_GZIP} -9nkf ${file}
        DEPENDS ${file}
        VERBATIM)
    list(APPEND compressed_gz ${file}.gz)
endforeach()
add_custom_target(datrelle_packaging_files ALL DEPENDS ${compressed_gz})

foreach(page IN LISTS pages)
    install(FILES ${packaging_out}/${page}.1.gz DESTINATION share/man/man1)
endforeach()
install(FILES ${packaging_src}/datrelle-cli.bash
        DESTINATION share/bash-completion/completions RENAME datrelle-cli)
install(FILES ${packaging_src}/copyright ${packaging_out}/changelog.gz
        DESTINATION share/doc/datrelle)
install(FILES ${packaging_src}/lintian-overrides
        DESTINATION share/lintian/overrides RENAME datrelle)
if(DATRELLE_WITH_QT)
    install(FILES ${packaging_src}/io.github.datrelle.Datrelle.metainfo.xml
            DESTINATION share/metainfo)
endif()

# ---- The .deb --------------------------------------------------------------
# Named datrelle_<version>_<arch>.deb. Its dependencies are what
# dpkg-shlibdeps finds the programs linked against, plus what no linker
# sees: Qt's platform plugins, without which the window cannot open, and
# the system's time-zone files, which zones by name are read from.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME datrelle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The maintainer has no address of its own yet; the package names no
# homepage until there is one.
set(CPACK_PACKAGE_VENDOR "Datrelle developers")
set(CPACK_PACKAGE_CONTACT "Datrelle developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "change the recorded date and time of camera photos")
set(CPACK_PACKAGE_DESCRIPTION
    "Datrelle rewrites the dates that a digital camera records inside its JPEG
photos: after a trip across time zones, when the camera's clock was wrong,
or for scans that carry the day they were scanned. Choose a folder, select
the photos, pick a day and a time, and press one button: the three EXIF
date fields of every selected photo are overwritten in place, and nothing
else in the file changes.

The package holds the window (in English or Japanese, as the locale says),
its preview with a summary of each photo's EXIF information, and
datrelle-cli, which lists and rewrites
the same dates from a terminal or a script.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped by cmake/PackagingStrip.cmake, as dh_strip would strip them;
# CPack's own CPACK_STRIP_FILES keeps the .comment section.
set(CPACK_DATRELLE_STRIP ${CMAKE_STRIP})
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/PackagingStrip.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "tzdata")
if(DATRELLE_WITH_QT)
    # FFmpeg and libheif are opened when a picture first needs them
    # (viewer/qt/DecoderLibraries.h), not linked, so dpkg-shlibdeps does not
    # see them: their packages are named here, after the sonames opened
    # (Debian names a library's package after its soname: libavformat59).
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(DATRELLE_DECODERS REQUIRED libavformat libavcodec libavutil libswscale libheif)
    set(decoder_packages "")
    foreach(lib avformat avcodec avutil swscale heif)
        string(REGEX MATCH "^[0-9]+" major "${DATRELLE_DECODERS_lib${lib}_VERSION}")
        string(APPEND decoder_packages ", lib${lib}${major}")
    endforeach()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, tzdata${decoder_packages}")
    # The Japanese captions' font, Qt's dialog texts in Japanese, and the
    # readers of the picture formats beyond JPEG that the preview opens.
    set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
        "fonts-ipafont-gothic, qt6-translations-l10n, qt6-image-formats-plugins")
endif()
# Files 0644 and folders 0755 whatever the umask of the build.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
