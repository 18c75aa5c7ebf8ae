# Dear ImGui's SDL2 and Vulkan back ends, compiled from the sources Debian ships with the library's
# examples. The Vulkan one is built without prototypes: it resolves its functions through the
# renderer's run-time loader (see inspector_vulkan_backend.cpp), as nothing links the Vulkan loader.
set(ZANTH_IMGUI_BACKENDS_DIR /usr/share/doc/libimgui-dev/examples/backends)
find_file(ZANTH_IMGUI_SDL_BACKEND imgui_impl_sdl.cpp PATHS ${ZANTH_IMGUI_BACKENDS_DIR} NO_DEFAULT_PATH REQUIRED)
find_file(ZANTH_IMGUI_VULKAN_BACKEND imgui_impl_vulkan.cpp PATHS ${ZANTH_IMGUI_BACKENDS_DIR} NO_DEFAULT_PATH REQUIRED)
add_library(zanth_imgui_backends STATIC ${ZANTH_IMGUI_SDL_BACKEND} ${ZANTH_IMGUI_VULKAN_BACKEND})
target_include_directories(zanth_imgui_backends SYSTEM PUBLIC /usr/include/imgui/backends)
target_link_libraries(zanth_imgui_backends PUBLIC PkgConfig::IMGUI SDL2::SDL2 zanth_volk)
target_compile_definitions(zanth_imgui_backends PRIVATE VK_NO_PROTOTYPES)
# Someone else's source: its warnings are not ours to fix.
target_compile_options(zanth_imgui_backends PRIVATE -w)
