# The texture side: the TMEM hash against XXH3 alone, the texture map's lookup against a plain map.
target_link_libraries(zanth_bench PRIVATE zanth_lumara_textures PkgConfig::XXHASH)
