# The runtime's start and game start drive the mod manager.
target_link_libraries(zanth_runtime PUBLIC zanth_mods)
