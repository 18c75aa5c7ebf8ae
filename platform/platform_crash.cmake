# The crash handler's stack walk in the platform layer uses libunwind.
target_link_libraries(zanth_platform PUBLIC PkgConfig::UNWIND)
