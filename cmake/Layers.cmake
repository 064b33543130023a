cmake_minimum_required(VERSION 3.25)

# The one rule of the source tree: a layer uses only what lies below it.
#
#   app/qt  app/win32  app/cli      front ends, side by side
#   ui                              the main dialog
#   window                          controls, dialogs, hosts' interface
#   compilation                     the list of games and its parts, for every front end
#   romlist  image  settings        the core
#   formats                         outside data: archives, pictures, the profile grammar
#   platform                        system services: files, folders, paths, errors
#   base                            plain containers, headers only
#
# Checked twice: the libraries' links at configure time (vantrel_check_layer_links),
# and every #include of src/ and tests/ at configure time and by a script that runs as
# a test (cmake -DSOURCE_DIR=... -P cmake/Layers.cmake). A test in tests/X keeps to
# the layer of src/X; only app/qt includes Qt, and Windows headers stay in app/win32
# and platform, never in a header of src/.

# What each folder of src/ may include; itself is always allowed.
set(VANTREL_LAYER_base "")
set(VANTREL_LAYER_platform "base")
set(VANTREL_LAYER_formats "platform;base")
set(VANTREL_LAYER_window "platform;base")
set(VANTREL_LAYER_romlist "formats;platform;base")
set(VANTREL_LAYER_image "romlist;formats;platform;base")
set(VANTREL_LAYER_settings "romlist;formats;platform;base")
set(VANTREL_LAYER_compilation "romlist;image;settings;formats;platform;base")
set(VANTREL_LAYER_ui "window;compilation;romlist;image;settings;formats;platform;base")
set(VANTREL_LAYER_app/qt "ui;window;compilation;romlist;image;settings;formats;platform;base")
set(VANTREL_LAYER_app/win32 "ui;window;compilation;romlist;image;settings;formats;platform;base")
set(VANTREL_LAYER_app/cli "compilation;romlist;image;settings;formats;platform;base")
set(VANTREL_LAYERS base platform formats window romlist image settings compilation ui app/qt
                   app/win32 app/cli)

# Our libraries and the folder each is built from.
set(VANTREL_LIBRARY_vantrel_base base)
set(VANTREL_LIBRARY_vantrel_platform platform)
set(VANTREL_LIBRARY_vantrel_formats formats)
set(VANTREL_LIBRARY_vantrel_window window)
set(VANTREL_LIBRARY_vantrel_romlist romlist)
set(VANTREL_LIBRARY_vantrel_image image)
set(VANTREL_LIBRARY_vantrel_settings settings)
set(VANTREL_LIBRARY_vantrel_compilation compilation)
set(VANTREL_LIBRARY_vantrel_ui ui)
set(VANTREL_LIBRARY_vantrel_qthost app/qt)
set(VANTREL_LIBRARY_vantrel_win32host app/win32)
set(VANTREL_LIBRARY_vantrel-cli app/cli)

function(vantrel_check_layer_links)
    foreach(target vantrel_base vantrel_platform vantrel_formats vantrel_window vantrel_romlist
                   vantrel_image vantrel_settings vantrel_compilation vantrel_ui vantrel_qthost
                   vantrel_win32host vantrel-cli)
        if(NOT TARGET ${target})
            continue()
        endif()
        set(layer ${VANTREL_LIBRARY_${target}})
        # A header-only library has interface links only.
        get_target_property(links ${target} LINK_LIBRARIES)
        get_target_property(interface_links ${target} INTERFACE_LINK_LIBRARIES)
        list(APPEND links ${interface_links})
        list(FILTER links EXCLUDE REGEX "-NOTFOUND$")
        if(NOT links)
            continue()
        endif()
        foreach(link IN LISTS links)
            if(NOT DEFINED VANTREL_LIBRARY_${link})
                continue()  # not one of ours
            endif()
            set(below ${VANTREL_LIBRARY_${link}})
            if(NOT below STREQUAL layer AND NOT below IN_LIST VANTREL_LAYER_${layer})
                message(FATAL_ERROR "${target} (src/${layer}) links ${link} (src/${below}), "
                                    "which does not lie below it")
            endif()
        endforeach()
    endforeach()
endfunction()

# The layer of a path below src/ (or of a test below tests/), or "" for none.
function(vantrel_layer_of relative out)
    set(found "")
    foreach(layer IN LISTS VANTREL_LAYERS)
        string(LENGTH "${layer}/" length)
        string(SUBSTRING "${relative}" 0 ${length} head)
        if(head STREQUAL "${layer}/")
            set(found ${layer})
        endif()
    endforeach()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Headers of the Windows SDK (and the C runtime's Windows-only ones); matched without
# regard to case, as Windows file names are.
set(VANTREL_WINDOWS_HEADERS
    "windows|winbase|winuser|wingdi|winnls|winerror|winnt|windef|winreg|winver|winioctl"
    "|commctrl|commdlg|shellapi|shlobj|shlobj_core|shobjidl|shobjidl_core|shlwapi|shtypes"
    "|objbase|objidl|ole2|oleauto|olectl|unknwn|combaseapi|wincodec|wincodecsdk|propidl"
    "|uxtheme|dwmapi|versionhelpers|fileapi|handleapi|processenv|synchapi|sysinfoapi"
    "|winternl|ntdef|ntstatus|dbghelp|psapi|tlhelp32|strsafe|tchar|io|direct|share|mmsystem"
    "|imm|richedit|winsock2|ws2tcpip|iphlpapi|wininet|winhttp|dbt|initguid|knownfolders")
string(JOIN "" VANTREL_WINDOWS_HEADERS ${VANTREL_WINDOWS_HEADERS})

# Checks one file's includes against the layer it belongs to. `root` is src or tests;
# a test may also include the shared test support and headers beside it.
function(vantrel_check_file_includes source_dir root file layer out)
    set(broken "")
    get_filename_component(folder "${source_dir}/${root}/${file}" DIRECTORY)
    file(STRINGS ${source_dir}/${root}/${file} lines REGEX "^[ \t]*#[ \t]*include")
    foreach(line IN LISTS lines)
        if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
            set(included ${CMAKE_MATCH_1})
            vantrel_layer_of(${included} target)
            if(root STREQUAL "tests" AND (EXISTS "${folder}/${included}"
                                          OR EXISTS "${source_dir}/tests/support/${included}"
                                          OR included MATCHES "\\.moc$"))
                continue()
            endif()
            if(target STREQUAL "")
                list(APPEND broken "${root}/${file}: \"${included}\" names no layer's folder")
            elseif(NOT target STREQUAL layer AND NOT target IN_LIST VANTREL_LAYER_${layer})
                list(APPEND broken "${root}/${file}: includes ${included} from a higher layer")
            endif()
        elseif(line MATCHES "#[ \t]*include[ \t]*<((Qt[A-Za-z]*/)?Q[A-Za-z]*)>")
            if(NOT layer STREQUAL "app/qt")
                list(APPEND broken "${root}/${file}: only app/qt includes Qt (<${CMAKE_MATCH_1}>)")
            endif()
        elseif(line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
            set(header ${CMAKE_MATCH_1})
            string(TOLOWER "${header}" lower)
            if(lower MATCHES "^(${VANTREL_WINDOWS_HEADERS})\\.h$")
                if(root STREQUAL "src" AND file MATCHES "\\.h$")
                    list(APPEND broken "${root}/${file}: <${header}> (Windows) in a header")
                elseif(NOT layer STREQUAL "app/win32" AND NOT layer STREQUAL "platform"
                       AND NOT file MATCHES "Win32\\.cpp$")
                    list(APPEND broken
                         "${root}/${file}: only app/win32, platform and the Windows backends "
                         "include <${header}>")
                endif()
            endif()
        endif()
    endforeach()
    set(${out} "${broken}" PARENT_SCOPE)
endfunction()

function(vantrel_check_layer_includes source_dir)
    set(broken "")
    foreach(root src tests)
        file(GLOB_RECURSE files RELATIVE ${source_dir}/${root} ${source_dir}/${root}/*.h
             ${source_dir}/${root}/*.cpp)
        foreach(file IN LISTS files)
            vantrel_layer_of(${file} layer)
            if(layer STREQUAL "")
                continue()  # tests/support serves every layer's tests
            endif()
            vantrel_check_file_includes(${source_dir} ${root} ${file} ${layer} found)
            list(APPEND broken ${found})
        endforeach()
    endforeach()
    # Nothing would build a source file of the header-only layer.
    file(GLOB_RECURSE base_sources RELATIVE ${source_dir} ${source_dir}/src/base/*.cpp)
    foreach(file IN LISTS base_sources)
        list(APPEND broken "${file}: src/base holds headers only")
    endforeach()
    if(broken)
        list(JOIN broken "\n  " text)
        message(FATAL_ERROR "The layer rule is broken:\n  ${text}")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE AND SOURCE_DIR)
    vantrel_check_layer_includes(${SOURCE_DIR})
    message(STATUS "Every include of src/ and tests/ keeps to the layers")
endif()
