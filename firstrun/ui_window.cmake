# The first-run window draws with SDL's window, renderer and event queue.
target_link_libraries(zanth_firstrun PUBLIC SDL2::SDL2)
