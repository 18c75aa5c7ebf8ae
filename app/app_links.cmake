# The host callbacks reach the renderer context, input and the menus; start-up links the mod system.
target_link_libraries(zanth_app PUBLIC zanth_gfx zanth_input zanth_mods zanth_ui)
