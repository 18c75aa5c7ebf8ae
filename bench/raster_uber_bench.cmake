# The ubershader's creation on lavapipe, measured against one fixed pass's pipeline in the same run.
find_file(ZANTH_BENCH_LAVAPIPE_ICD NAMES lvp_icd.json lvp_icd.x86_64.json PATHS /usr/share/vulkan/icd.d
          NO_DEFAULT_PATH)
if(NOT ZANTH_BENCH_LAVAPIPE_ICD)
  set(ZANTH_BENCH_LAVAPIPE_ICD "/usr/share/vulkan/icd.d/lvp_icd.json")
endif()
target_link_libraries(zanth_bench PRIVATE zanth_lumara_shaders zanth_ferrin_vulkan)
target_compile_definitions(zanth_bench PRIVATE ZANTH_BENCH_LAVAPIPE_ICD="${ZANTH_BENCH_LAVAPIPE_ICD}")
