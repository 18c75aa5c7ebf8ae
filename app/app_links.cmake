# The host callbacks reach the renderer context, input, the menus and the control console; start-up
# links the mod system.
target_link_libraries(zanth_app PUBLIC zanth_gfx zanth_input zanth_mods zanth_ui zanth_diag)
