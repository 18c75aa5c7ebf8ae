# The host callbacks reach the renderer context, input and the menus.
target_link_libraries(zanth_host PUBLIC zanth_gfx zanth_input zanth_ui)
