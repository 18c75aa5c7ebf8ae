# The live generator: MIPS functions to x86-64 machine code while mods load, assembled with asmjit into
# executable memory of the platform layer.
zanth_subsystem_library(zanth_translator_live ${CMAKE_CURRENT_SOURCE_DIR}/live)
target_link_libraries(zanth_translator_live PUBLIC zanth_translator zanth_platform zanth_sdk asmjit::asmjit)
