# The host's renderer context implements the runtime's renderer interface and counts into the run
# statistics.
target_link_libraries(zanth_gfx PUBLIC zanth_runtime zanth_host)
