# The renderer's time services.
target_link_libraries(zanth_bench PRIVATE zanth_lumara_app)
# The display-list side: texture memory loads, closing draw calls.
target_link_libraries(zanth_bench PRIVATE zanth_lumara_dl)
