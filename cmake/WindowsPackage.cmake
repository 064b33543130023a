# The Windows download: a ZIP with both programs, the README with the pictures it shows,
# and the licence texts.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/THIRD-PARTY.md
        DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
file(GLOB vantrel_readme_pictures ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${vantrel_readme_pictures} DESTINATION docs)
# The MinGW-w64 runtime is linked in statically; its terms travel with it.
string(REPLACE "_" "-" vantrel_mingw_arch "${CMAKE_SYSTEM_PROCESSOR}")
set(vantrel_mingw_copyright /usr/share/doc/mingw-w64-${vantrel_mingw_arch}-dev/copyright)
if(EXISTS ${vantrel_mingw_copyright})
    install(FILES ${vantrel_mingw_copyright} DESTINATION . RENAME MinGW-w64-runtime-copyright.txt)
endif()
# So is zlib, which unpacks archived ROMs (the zlib licence).
set(vantrel_zlib_copyright /usr/share/doc/libz-mingw-w64-dev/copyright)
if(EXISTS ${vantrel_zlib_copyright})
    install(FILES ${vantrel_zlib_copyright} DESTINATION . RENAME zlib-copyright.txt)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vantrel-builder)
set(CPACK_PACKAGE_FILE_NAME
    "vantrel-builder-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
