# The settings pages read and write the settings the host, graphics options and input services own.
target_link_libraries(zanth_ui PUBLIC zanth_host zanth_gfx zanth_input)
