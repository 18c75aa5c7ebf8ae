# The zip reader and the BPS applier; the BPS benchmark makes its patch with the tests' encoder.
target_link_libraries(zanth_bench PRIVATE zanth_mods zanth_zip ZLIB::ZLIB)
