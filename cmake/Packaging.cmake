# What a system package holds beyond the programs: manual pages, bash completion, the
# package's own documents, and the CPack settings for a Debian package
# (scripts/package-deb.sh).
include(GNUInstallDirs)

set(VANTREL_PACKAGE_NAME vantrel-builder)
set(VANTREL_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/${VANTREL_PACKAGE_NAME})

if(UNIX AND NOT APPLE)
    find_program(HELP2MAN help2man)
    find_program(GZIP gzip)
    set(can_make_man_pages OFF)
    if(HELP2MAN AND GZIP)
        set(can_make_man_pages ON)
    endif()
    option(VANTREL_MAN_PAGES "Make and install the manual pages (needs help2man and gzip)"
           ${can_make_man_pages})
endif()

if(VANTREL_MAN_PAGES)
    if(NOT HELP2MAN OR NOT GZIP)
        message(FATAL_ERROR "VANTREL_MAN_PAGES needs help2man and gzip")
    endif()
    set(man_dir ${PROJECT_BINARY_DIR}/man)
    set(pages "")
    # vantrel-cli and each of its commands, from their --help; a command's page runs the
    # command through a small wrapper, as help2man runs one program.
    set(commands "" build inspect splash extract)
    set(summary_ "build, check and unpack compilation images for the Vantrel emulator")
    set(summary_build "write a compilation image, as the window's Save does")
    set(summary_inspect "list the entries of a compilation image and check its structure")
    set(summary_splash "make a raw splash screen from a PNG, BMP or JPEG picture")
    set(summary_extract "write the files of a compilation image back into a folder")
    foreach(command IN LISTS commands)
        if(command STREQUAL "")
            set(name vantrel-cli)
            set(program $<TARGET_FILE:vantrel-cli>)
        else()
            set(name vantrel-cli-${command})
            set(program ${man_dir}/${name})
            file(GENERATE OUTPUT ${program}
                 CONTENT "#!/bin/sh\nexec \"$<TARGET_FILE:vantrel-cli>\" ${command} \"$@\"\n"
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
        endif()
        add_custom_command(
            OUTPUT ${man_dir}/${name}.1.gz
            COMMAND ${HELP2MAN} --no-info --no-discard-stderr
                    --version-string=${PROJECT_VERSION} --name=${summary_${command}}
                    --output=${man_dir}/${name}.1 ${program}
            COMMAND ${GZIP} -9nf ${man_dir}/${name}.1
            DEPENDS vantrel-cli
            VERBATIM)
        list(APPEND pages ${man_dir}/${name}.1.gz)
    endforeach()
    if(TARGET vantrel-builder)
        # The window reads no command line, so its page is written by hand.
        add_custom_command(
            OUTPUT ${man_dir}/vantrel-builder.1.gz
            COMMAND ${GZIP} -9n -c ${VANTREL_GENERATED_RESOURCES}/vantrel-builder.1
                    > ${man_dir}/vantrel-builder.1.gz
            DEPENDS ${VANTREL_GENERATED_RESOURCES}/vantrel-builder.1)
        list(APPEND pages ${man_dir}/vantrel-builder.1.gz)
    endif()
    add_custom_target(man-pages ALL DEPENDS ${pages})
    install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

    # Debian's changelog dates its entry as RFC 2822 does, the weekday included.
    execute_process(COMMAND date -u -R -d "${VANTREL_RELEASE_DATE} 10:00:00"
                    OUTPUT_VARIABLE VANTREL_RELEASE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    configure_file(${PROJECT_SOURCE_DIR}/resources/package/changelog.in
                   ${VANTREL_GENERATED_RESOURCES}/changelog @ONLY)
    add_custom_command(
        OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
        COMMAND ${GZIP} -9n -c ${VANTREL_GENERATED_RESOURCES}/changelog
                > ${PROJECT_BINARY_DIR}/changelog.gz
        DEPENDS ${VANTREL_GENERATED_RESOURCES}/changelog)
    add_custom_target(package-changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
    install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${VANTREL_DOC_DIR})
endif()

if(UNIX AND NOT APPLE)
    install(FILES ${PROJECT_SOURCE_DIR}/resources/completion/vantrel-cli
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
    # Debian's copyright file: our licence, then every library's.
    file(READ ${PROJECT_SOURCE_DIR}/resources/package/copyright vantrel_copyright)
    file(READ ${PROJECT_SOURCE_DIR}/LICENSE vantrel_license)
    file(READ ${PROJECT_SOURCE_DIR}/THIRD-PARTY.md vantrel_third_party)
    file(WRITE ${PROJECT_BINARY_DIR}/copyright
         "${vantrel_copyright}\n${vantrel_license}\n${vantrel_third_party}")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/resources/package/copyright ${PROJECT_SOURCE_DIR}/LICENSE
                 ${PROJECT_SOURCE_DIR}/THIRD-PARTY.md)
    # The libraries compiled into the programs, each with its whole licence text.
    include(${CMAKE_CURRENT_LIST_DIR}/LicenceTexts.cmake)
    vantrel_require_licence_texts(${vantrel_compiled_in_licences})
    set(vantrel_licences ${vantrel_compiled_in_licences})
    while(vantrel_licences)
        list(POP_FRONT vantrel_licences vantrel_name vantrel_source)
        file(READ ${vantrel_source} vantrel_text)
        string(REGEX REPLACE "-copyright\\.txt$" "" vantrel_name ${vantrel_name})
        file(APPEND ${PROJECT_BINARY_DIR}/copyright
             "\n${vantrel_name}, compiled into the programs (Debian's copyright file):\n\n"
             "${vantrel_text}")
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vantrel_source})
    endwhile()
    install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${VANTREL_DOC_DIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${VANTREL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Vantrel Builder developers")
set(CPACK_PACKAGE_CONTACT
    "Vantrel Builder maintainers <maintainers@users.noreply.c-seed-cecd89a8.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Vantrel Builder makes one cartridge image for Vantrel, an emulator that runs
on the Game Boy Advance: a copy of the emulator with game ROMs behind it, each
with its own title and options, and optionally a splash screen, BIOS images
and an empty placeholder entry.
.
The package holds the window, vantrel-builder, and vantrel-cli, which builds,
checks and unpacks images from the command line.")
include(CPack)
