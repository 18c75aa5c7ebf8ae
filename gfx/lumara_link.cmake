# The renderer context fills the renderer's user configuration from the graphics options.
target_link_libraries(zanth_gfx PUBLIC zanth_lumara_app)
