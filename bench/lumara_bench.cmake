# The renderer's time services.
target_link_libraries(zanth_bench PRIVATE zanth_lumara_app)
# The display-list side: texture memory loads, closing draw calls.
target_link_libraries(zanth_bench PRIVATE zanth_lumara_dl)
# The frame pipeline: framebuffer word swaps and the hashes that find CPU writes.
target_link_libraries(zanth_bench PRIVATE zanth_lumara_frame PkgConfig::XXHASH)
