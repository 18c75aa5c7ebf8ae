# The renderer application: it owns the display-list interpreter, the frame pipeline, the shaders and
# the textures, which all build on the records above, so it is a library of its own.
add_library(zanth_lumara_application STATIC ${CMAKE_CURRENT_SOURCE_DIR}/application.cpp
            ${CMAKE_CURRENT_SOURCE_DIR}/application_setup.cpp ${CMAKE_CURRENT_SOURCE_DIR}/application_shortcuts.cpp)
target_include_directories(zanth_lumara_application PUBLIC ${PROJECT_SOURCE_DIR})
zanth_target_defaults(zanth_lumara_application)
target_link_libraries(zanth_lumara_application PUBLIC zanth_lumara_app zanth_lumara_dl zanth_lumara_frame
                      zanth_lumara_shaders zanth_lumara_textures zanth_lumara_inspector zanth_ferrin_vulkan
                      zanth_ferrin_d3d12)
