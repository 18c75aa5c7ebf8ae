# The demo's list builder, built for the host, under the walks of the demo's frame.
target_link_libraries(gfx_tests PRIVATE demo_gfx_native)
