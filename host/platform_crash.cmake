# The crash handler's stack walk in host/platform uses libunwind.
target_link_libraries(zanth_platform PUBLIC PkgConfig::UNWIND)
