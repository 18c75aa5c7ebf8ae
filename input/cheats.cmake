# The cheats write game memory through the runtime's accessors and find the game's data through the
# graphics hooks' symbol source.
target_link_libraries(zanth_input PUBLIC zanth_gfx zanth_runtime)
