# Included into a throwaway configuration of the project for the Windows target (see
# scripts/check-windows-build), which is only generated, never built: the imported libraries found
# on this machine are Linux ones without the import libraries a Windows link names, so each gets a
# placeholder for generation to go through. The compile commands are what the check uses.
function(vellora_placeholder_import_libraries directory)
    get_property(targets DIRECTORY "${directory}" PROPERTY IMPORTED_TARGETS)
    foreach(target IN LISTS targets)
        if(NOT TARGET ${target})
            continue() # local to its directory: an interface target of pkg-config, which links nothing
        endif()
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "UNKNOWN_LIBRARY")
            set_target_properties(${target} PROPERTIES IMPORTED_IMPLIB "${CMAKE_BINARY_DIR}/placeholder.lib")
            get_target_property(configurations ${target} IMPORTED_CONFIGURATIONS)
            foreach(configuration IN LISTS configurations)
                set_target_properties(${target} PROPERTIES
                    IMPORTED_IMPLIB_${configuration} "${CMAKE_BINARY_DIR}/placeholder.lib")
            endforeach()
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY "${directory}" PROPERTY SUBDIRECTORIES)
    foreach(subdirectory IN LISTS subdirectories)
        vellora_placeholder_import_libraries("${subdirectory}")
    endforeach()
endfunction()

cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL vellora_placeholder_import_libraries "${CMAKE_SOURCE_DIR}")
