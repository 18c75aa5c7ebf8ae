# The F3DEX2 assembler and matrix writer under the host's display-list walks.
target_sources(gfx_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/kit/display_list_kit.cpp)
