# The kit that stands in for a game library under the graphics enhancements' game hooks.
target_sources(gfx_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/kit/hook_kit.cpp ${CMAKE_CURRENT_SOURCE_DIR}/kit/world_kit.cpp)
