# Header-only libraries come from the build machine's Debian packages. A cross build
# sees only the target's headers, so there the library's own folder is copied into the
# build tree alone, and none of the machine's other headers come along.
#   vantrel_find_header_only(VAR header [PATH_SUFFIXES ...]) sets VAR to the folder to add.
function(vantrel_find_header_only var header)
    cmake_parse_arguments(ARG "" "" "PATH_SUFFIXES" ${ARGN})
    if(NOT CMAKE_CROSSCOMPILING)
        find_path(${var} ${header} PATH_SUFFIXES ${ARG_PATH_SUFFIXES} REQUIRED)
        return()
    endif()
    find_path(${var}_HOST ${header} PATH_SUFFIXES ${ARG_PATH_SUFFIXES} NO_CMAKE_FIND_ROOT_PATH
              REQUIRED)
    set(copies ${CMAKE_BINARY_DIR}/host-headers/${var})
    string(FIND "${header}" "/" slash)
    if(slash GREATER -1)
        # "CLI/CLI.hpp": the folder holding the header's own folder.
        string(SUBSTRING "${header}" 0 ${slash} top)
        file(COPY ${${var}_HOST}/${top} DESTINATION ${copies})
        set(${var} ${copies} CACHE INTERNAL "${header} for the target")
    else()
        # "stb_image.h" in .../stb: that folder.
        get_filename_component(name ${${var}_HOST} NAME)
        file(COPY ${${var}_HOST} DESTINATION ${copies})
        set(${var} ${copies}/${name} CACHE INTERNAL "${header} for the target")
    endif()
endfunction()
