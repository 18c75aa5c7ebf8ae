# The renderer's time services.
target_link_libraries(zanth_bench PRIVATE zanth_lumara_app)
# The display-list side's texture memory loads.
target_link_libraries(zanth_bench PRIVATE zanth_lumara_dl)
