# A short bounded fuzz run of the BPS applier that also fails on any single allocation beyond the
# result's limit (256 MiB is the most a patch may ask to reserve).
zanth_libfuzzer(bps_fuzzer
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bps_fuzz_target.cpp ${PROJECT_SOURCE_DIR}/mods/bps_patch.cpp
          ${PROJECT_SOURCE_DIR}/zip/crc32.cpp
  DEPENDS ${PROJECT_SOURCE_DIR}/mods/bps_patch.h ${PROJECT_SOURCE_DIR}/zip/crc32.h
  LINK -lz)
if(bps_fuzzer_PATH)
  set(_fuzz_dir ${CMAKE_CURRENT_BINARY_DIR}/bps-fuzz-run)
  file(MAKE_DIRECTORY ${_fuzz_dir}/corpus)
  add_test(NAME mods_bps_fuzz
    COMMAND ${bps_fuzzer_PATH} -max_total_time=20 -max_len=4096 -rss_limit_mb=1024 -malloc_limit_mb=300
            -dict=${CMAKE_CURRENT_SOURCE_DIR}/bps_fuzz.dict -artifact_prefix=${_fuzz_dir}/ ${_fuzz_dir}/corpus
    WORKING_DIRECTORY ${_fuzz_dir})
  set_tests_properties(mods_bps_fuzz PROPERTIES LABELS "mods_tests;fuzz" TIMEOUT 120)
endif()
