# How Wordfern installs (cmake --install) and packages (cpack, scripts/package).
#
#   bin/wordfern, bin/wordfern-cli
#   lib/wordfern/          the speech library, the download engine, the statistics' charts and
#                          the updater; wordfern
#                          finds them through a run path relative to itself, so the tree can move
#   share/wordfern/data/   the shipped data, copied into each user's program folder
#   share/wordfern/        the manual and the change log that the About menu opens
#   share/doc/wordfern/    the documents, the copyright file and the Debian change log
#   share/applications, share/metainfo, share/icons/hicolor, share/man/man1

set(WORDFERN_HOMEPAGE "https://wordfern.example" CACHE STRING
    "The project's public address: the home page and the screenshot of the AppStream data")
set(WORDFERN_PACKAGE_MAINTAINER "Wordfern developers <wordfern@example.org>" CACHE STRING
    "Maintainer field of the Debian package")

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(WF_PRIVATE_LIB_DIR lib/wordfern)
set(WF_LIBRARY_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(WF_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# Shared libraries that wordfern loads by name: found in the build tree while developing and in
# lib/wordfern once installed.
if(TARGET wordfern)
    set(wf_build_rpath "$<TARGET_FILE_DIR:kvtts>")
    if(TARGET xldl)
        list(APPEND wf_build_rpath "$<TARGET_FILE_DIR:xldl>")
    endif()
    set_target_properties(wordfern PROPERTIES
        BUILD_RPATH "${wf_build_rpath}"
        INSTALL_RPATH "$ORIGIN/../${WF_PRIVATE_LIB_DIR}")
    install(TARGETS wordfern RUNTIME DESTINATION bin)
endif()
install(TARGETS wordfern-cli RUNTIME DESTINATION bin)
install(TARGETS kvtts LIBRARY DESTINATION ${WF_PRIVATE_LIB_DIR} PERMISSIONS ${WF_LIBRARY_PERMISSIONS})
if(TARGET wordfern-charts)
    install(TARGETS wordfern-charts LIBRARY DESTINATION ${WF_PRIVATE_LIB_DIR}
            PERMISSIONS ${WF_LIBRARY_PERMISSIONS})
endif()
if(TARGET xldl)
    install(TARGETS xldl LIBRARY DESTINATION ${WF_PRIVATE_LIB_DIR}
            PERMISSIONS ${WF_LIBRARY_PERMISSIONS})
endif()
if(TARGET update)
    set_target_properties(update PROPERTIES INSTALL_RPATH "$ORIGIN")
    install(TARGETS update RUNTIME DESTINATION ${WF_PRIVATE_LIB_DIR})
endif()

install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION share/wordfern/data)
# The program's own copies live outside share/doc, which a system may leave out.
set(wf_documents ${PROJECT_SOURCE_DIR}/dist/说明.txt ${PROJECT_SOURCE_DIR}/dist/更新日志.txt)
install(FILES ${wf_documents} DESTINATION share/wordfern)
install(FILES ${wf_documents} ${PROJECT_SOURCE_DIR}/README.md ${WF_PACKAGING_DIR}/copyright
        DESTINATION share/doc/wordfern)

# Compressed as Debian wants them: best compression, no name or time stamp in the header.
set(wf_compressed)
foreach(source wordfern.1 wordfern-cli.1 changelog)
    set(target ${CMAKE_CURRENT_BINARY_DIR}/linux/${source}.gz)
    add_custom_command(OUTPUT ${target}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/linux
        COMMAND sh -c "gzip -9n -c \"$0\" > \"$1\"" ${WF_PACKAGING_DIR}/${source} ${target}
        DEPENDS ${WF_PACKAGING_DIR}/${source}
        VERBATIM)
    list(APPEND wf_compressed ${target})
endforeach()
add_custom_target(wordfern_install_files ALL DEPENDS ${wf_compressed})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/linux/wordfern.1.gz
              ${CMAKE_CURRENT_BINARY_DIR}/linux/wordfern-cli.1.gz
        DESTINATION share/man/man1)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/linux/changelog.gz DESTINATION share/doc/wordfern)

install(FILES ${WF_PACKAGING_DIR}/wordfern.desktop DESTINATION share/applications)
set(WF_METAINFO io.github.wordfern.Wordfern.metainfo.xml)
configure_file(${WF_PACKAGING_DIR}/${WF_METAINFO}.in ${CMAKE_CURRENT_BINARY_DIR}/linux/${WF_METAINFO}
               @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/linux/${WF_METAINFO} DESTINATION share/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${WF_PACKAGING_DIR}/icons/wordfern-${size}.png
            DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME wordfern.png)
endforeach()
install(FILES ${WF_PACKAGING_DIR}/icons/wordfern.svg DESTINATION share/icons/hicolor/scalable/apps)

# The Debian package: the install tree under /usr, with the run-time dependencies that
# dpkg-shlibdeps computes from the programs and libraries, and those that are only loaded at
# run time (libcurl, GIO, GStreamer and its plugins, libarchive, SQLite, Chinese font, voices,
# Qt's Chinese translations).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME wordfern)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Wordfern")
set(CPACK_PACKAGE_CONTACT ${WORDFERN_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${WORDFERN_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION education)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${WORDFERN_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "vocabulary trainer for Chinese-speaking learners of English")
# CPack puts the summary in front of this as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Wordfern leads a learner through the day's new English words (meaning, example
sentences, recorded or synthetic pronunciation), an eight-option quiz and a
dictation with letter hints, and later through review tests with a listening
and a writing stage. It also offers word-list registration, a translation
window, a daily sentence, favourites and a word-chain game. Its windows are in
Simplified Chinese.")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libcurl4, libgstreamer1.0-0, libgstreamer-plugins-base1.0-0, libglib2.0-0, libarchive13, libsqlite3-0, fonts-wqy-microhei, fonts-dejavu-core, libqt6svg6, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, espeak-ng-data, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# CPack calls ldconfig from postinst and postrm for any library below /usr/lib, the private
# lib/wordfern/ included; lintian is told that this is known.
install(FILES ${WF_PACKAGING_DIR}/lintian-overrides DESTINATION share/lintian/overrides
        RENAME wordfern)
include(CPack)
