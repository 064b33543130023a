# The Windows download: a ZIP with both programs, the README and the user guide with the
# pictures they show, and the licence texts.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/THIRD-PARTY.md
        DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
file(GLOB vantrel_readme_pictures ${PROJECT_SOURCE_DIR}/docs/*.png)
install(FILES ${vantrel_readme_pictures} ${PROJECT_SOURCE_DIR}/docs/user-guide.md DESTINATION docs)
# The MinGW-w64 runtime and zlib are linked in statically, CLI11 and stb are compiled
# in: the terms of each travel with the programs.
include(${CMAKE_CURRENT_LIST_DIR}/LicenceTexts.cmake)
string(REPLACE "_" "-" vantrel_mingw_arch "${CMAKE_SYSTEM_PROCESSOR}")
set(vantrel_zip_licences
    ${vantrel_compiled_in_licences}
    MinGW-w64-runtime-copyright.txt /usr/share/doc/mingw-w64-${vantrel_mingw_arch}-dev/copyright
    zlib-copyright.txt /usr/share/doc/libz-mingw-w64-dev/copyright)
vantrel_require_licence_texts(${vantrel_zip_licences})
while(vantrel_zip_licences)
    list(POP_FRONT vantrel_zip_licences vantrel_name vantrel_source)
    install(FILES ${vantrel_source} DESTINATION . RENAME ${vantrel_name})
endwhile()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vantrel-builder)
set(CPACK_PACKAGE_FILE_NAME
    "vantrel-builder-${PROJECT_VERSION}-windows-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
