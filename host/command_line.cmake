# The command-line pass hands the options of input and of the graphics hooks to them.
target_link_libraries(zanth_host_core PUBLIC zanth_input zanth_gfx)
