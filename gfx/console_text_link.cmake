# The console words format their replies with the bounded printf of the first-run tools.
target_link_libraries(zanth_gfx PUBLIC zanth_firstrun)
