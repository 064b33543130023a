# The licence texts of the libraries compiled into the programs, as Debian ships them.
# Each entry: a name for the text beside the programs, then Debian's copyright file.
# A text that is missing stops the configuration: a package without it may not ship.
set(vantrel_compiled_in_licences
    CLI11-copyright.txt /usr/share/doc/libcli11-dev/copyright
    stb-copyright.txt /usr/share/doc/libstb-dev/copyright)

# Checks that each text of a name;path list exists.
function(vantrel_require_licence_texts)
    set(entries ${ARGN})
    while(entries)
        list(POP_FRONT entries name source)
        if(NOT EXISTS ${source})
            message(FATAL_ERROR "${source} is missing, and with it the licence text that "
                                "${name} must carry; install the package that ships it.")
        endif()
    endwhile()
endfunction()
