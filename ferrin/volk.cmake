# volk, the Vulkan function loader, is compiled from the source Debian ships with its header. The
# Vulkan loader library itself is opened at run time, never linked.
find_path(VULKAN_HEADERS_DIR vulkan/vulkan_core.h REQUIRED)
find_path(VOLK_DIR volk.h REQUIRED)
find_file(VOLK_SOURCE volk.c PATHS ${VOLK_DIR} NO_DEFAULT_PATH REQUIRED)
add_library(zanth_volk STATIC ${VOLK_SOURCE})
target_include_directories(zanth_volk SYSTEM PUBLIC ${VOLK_DIR} ${VULKAN_HEADERS_DIR})
# Someone else's source: its warnings are not ours to fix.
target_compile_options(zanth_volk PRIVATE -w)
# The portability-subset feature record is a provisional ("beta") part of the Vulkan headers.
target_compile_definitions(zanth_volk PUBLIC VK_ENABLE_BETA_EXTENSIONS)
