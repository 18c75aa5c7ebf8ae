# The display queries of the platform layer ask SDL.
target_link_libraries(zanth_platform PUBLIC SDL2::SDL2)
