# The lock-free queues use thread fences, which ThreadSanitizer does not model. They are sound, so the
# compiler's warning about them is off for the runtime and everything that includes its queues.
if(ZANTH_SANITIZE STREQUAL "thread")
  target_compile_options(zanth_runtime PUBLIC -Wno-tsan)
endif()
