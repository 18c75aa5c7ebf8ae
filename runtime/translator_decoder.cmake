# The runtime sets the MIPS decoder's pseudo-instruction forms through the translator library.
target_link_libraries(zanth_runtime PUBLIC zanth_translator)
