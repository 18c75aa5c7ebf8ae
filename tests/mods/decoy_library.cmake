# A listed native library with a dependency of its own, and two builds of that dependency under one
# soname: the real one goes beside the mod's library, the decoy into the folder a test runs in.
foreach(_origin real decoy)
    add_library(mods_dependency_${_origin} SHARED ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/decoy_dependency.c)
    set_target_properties(mods_dependency_${_origin} PROPERTIES C_VISIBILITY_PRESET hidden
                                                               POSITION_INDEPENDENT_CODE ON NO_SONAME ON)
    target_link_options(mods_dependency_${_origin} PRIVATE -Wl,-soname,libmod_dependency.so)
    add_dependencies(mods_tests mods_dependency_${_origin})
endforeach()
target_compile_definitions(mods_dependency_real PRIVATE DEPENDENCY_ORIGIN=1)
target_compile_definitions(mods_dependency_decoy PRIVATE DEPENDENCY_ORIGIN=2)
add_library(mods_dependent_library SHARED ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/dependent_library.c)
target_link_libraries(mods_dependent_library PRIVATE zanth_sdk mods_dependency_real)
# Only "$ORIGIN": the build folder of the real dependency must not be on the search path.
set_target_properties(mods_dependent_library PROPERTIES C_VISIBILITY_PRESET hidden POSITION_INDEPENDENT_CODE ON
                                                        BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")
target_link_options(mods_dependent_library PRIVATE -Wl,--enable-new-dtags)
add_dependencies(mods_tests mods_dependent_library)
target_compile_definitions(mods_tests PRIVATE
    ZANTH_DEPENDENT_LIBRARY="$<TARGET_FILE:mods_dependent_library>"
    ZANTH_DEPENDENCY_REAL="$<TARGET_FILE:mods_dependency_real>"
    ZANTH_DEPENDENCY_DECOY="$<TARGET_FILE:mods_dependency_decoy>")
