# Suppressions for races inside system libraries, in the ThreadSanitizer build only.
if(ZANTH_SANITIZE STREQUAL "thread")
  target_sources(runtime_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/thread_sanitizer_suppressions.cpp)
endif()
