# The renderer's time services.
target_link_libraries(zanth_bench PRIVATE zanth_lumara_app)
