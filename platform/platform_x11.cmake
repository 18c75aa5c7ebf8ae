# The X11 window queries of the platform layer ask Xlib over a connection of their own.
find_package(X11 REQUIRED)
target_link_libraries(zanth_platform PUBLIC X11::X11)
