# The boot hooks' timed sections report to the frame-time recorder.
target_link_libraries(zanth_runtime PUBLIC zanth_diag)
