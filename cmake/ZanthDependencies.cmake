# Third-party libraries, all from Debian's packages (tools/setup.sh installs them).

find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(SDL2 REQUIRED)
find_package(fmt REQUIRED)
find_package(nlohmann_json REQUIRED)
pkg_check_modules(XXHASH REQUIRED IMPORTED_TARGET libxxhash)
# stb_image decodes PNG images from memory (Debian builds it as a library).
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
pkg_check_modules(ZSTD REQUIRED IMPORTED_TARGET libzstd)
pkg_check_modules(UNWIND REQUIRED IMPORTED_TARGET libunwind)
# Dear ImGui 1.86, a static library (with stb beside it).
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
find_package(ZLIB REQUIRED)
find_package(OpenSSL REQUIRED COMPONENTS Crypto)
find_package(PNG REQUIRED)
find_package(asmjit REQUIRED)
find_package(SPIRV-Headers REQUIRED)

# moodycamel's queues and light-weight semaphore are header-only.
find_path(CONCURRENTQUEUE_INCLUDE_DIR concurrentqueue/blockingconcurrentqueue.h REQUIRED)
add_library(zanth_concurrentqueue INTERFACE)
target_include_directories(zanth_concurrentqueue SYSTEM INTERFACE ${CONCURRENTQUEUE_INCLUDE_DIR})

if(ZANTH_BUILD_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
endif()
if(ZANTH_BUILD_BENCH)
  find_package(benchmark REQUIRED)
endif()
