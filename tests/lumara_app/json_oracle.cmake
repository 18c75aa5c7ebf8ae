# Python's json module reads what the user configuration writes, as an outside reader.
find_program(ZANTH_PYTHON3 python3 REQUIRED)
target_compile_definitions(lumara_app_tests PRIVATE ZANTH_PYTHON3="${ZANTH_PYTHON3}")
target_link_libraries(lumara_app_tests PRIVATE zanth_lumara_presets)
