#The pads read the keyboard and controllers through SDL and the launch options.
target_link_libraries(zanth_input PUBLIC zanth_host SDL2::SDL2)
