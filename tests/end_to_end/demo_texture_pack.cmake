# The texture pack run names the demo's texture by the hash the renderer's display-list state gives it,
# worked out in the test over the game's own frame list.
target_link_libraries(end_to_end_tests PRIVATE zanth_lumara_dl)
