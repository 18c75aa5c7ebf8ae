# Frame dumps and shots are written as PNG files with libpng.
target_link_libraries(zanth_gfx PUBLIC PNG::PNG)
