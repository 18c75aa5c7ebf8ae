# The renderer context owns the renderer application and fills its user configuration from the graphics
# options.
target_link_libraries(zanth_gfx PUBLIC zanth_lumara_application)
