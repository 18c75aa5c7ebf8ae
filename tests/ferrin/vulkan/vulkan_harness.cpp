#include "vulkan_harness.h"

#include "ferrin/vulkan/loader.h"
#include "ferrin/vulkan/vulkan_includes.h"
#include "platform/library.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <unistd.h>

namespace ferrin_test {

namespace {

std::filesystem::path harnessFolder() {
    static const std::filesystem::path folder = std::filesystem::path(ZANTH_BINARY_DIR) / "tests" / "ferrin" /
                                                "vulkan" / ("validation-" + std::to_string(getpid()));
    return folder;
}

// Set when a test failed on validation errors: the log is then kept to be read.
bool keepLog = false;

// Removes the log folder at exit unless a test failed on it.
struct RemoveLog {
    ~RemoveLog() {
        std::error_code error;
        if (!keepLog) std::filesystem::remove_all(harnessFolder(), error);
    }
};

// The environment must be in place before the first instance: the loader and the layer read it then.
void prepareEnvironment() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Made before the cleanup object, so that it is still there when the cleanup runs at exit.
        std::filesystem::create_directories(harnessFolder());
        static RemoveLog removeLog;
        const std::filesystem::path settings = harnessFolder() / "vk_layer_settings.txt";
        std::ofstream(settings) << "khronos_validation.debug_action = VK_DBG_LAYER_ACTION_LOG_MSG\n"
                                << "khronos_validation.log_filename = "
                                << VulkanTest::validationLog().string() << "\n"
                                << "khronos_validation.report_flags = error,warn\n"
                                << "khronos_validation.enables = "
                                   "VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT\n";
        std::ofstream(VulkanTest::validationLog(), std::ios::trunc).flush();
        setenv("VK_ICD_FILENAMES", ZANTH_LAVAPIPE_ICD, 1);
        setenv("VK_INSTANCE_LAYERS", "VK_LAYER_KHRONOS_validation", 1);
        setenv("VK_LAYER_SETTINGS_PATH", settings.c_str(), 1);
        // Held for the whole run: the loader unloads the layer with the last instance, and the frames
        // of what the layer never frees would then carry no module name for the leak suppressions.
        std::string error;
        static const zanth::platform::LibraryHandle layer =
            zanth::platform::load_system_library("libVkLayer_khronos_validation.so", error);
        (void)layer;
    });
}

bool validationLayerInstalled() {
    if (ferrin::loadVulkanLoader() != VK_SUCCESS) return false;
    std::uint32_t count = 0;
    vkEnumerateInstanceLayerProperties(&count, nullptr);
    std::vector<VkLayerProperties> layers(count);
    vkEnumerateInstanceLayerProperties(&count, layers.data());
    for (std::uint32_t i = 0; i < count; ++i) {
        if (std::string(layers[i].layerName) == "VK_LAYER_KHRONOS_validation") return true;
    }
    return false;
}

} // namespace

ferrin::RenderTextureDesc textureDesc(ferrin::RenderTextureDimension dimension, std::uint32_t width,
                                      std::uint32_t height, ferrin::RenderFormat format,
                                      std::uint32_t flags) {
    ferrin::RenderTextureDesc desc;
    desc.dimension = dimension;
    desc.width = width;
    desc.height = height;
    desc.format = format;
    desc.flags = flags;
    return desc;
}

std::filesystem::path VulkanTest::validationLog() {
    return harnessFolder() / "validation.log";
}

void VulkanTest::SetUp() {
    prepareEnvironment();
    ASSERT_TRUE(validationLayerInstalled())
        << "the Khronos validation layer is not installed (tools/setup.sh)";
    std::error_code error;
    logStart_ = std::filesystem::file_size(validationLog(), error);
    interface_ = ferrin::CreateVulkanInterface(windowing());
    ASSERT_NE(interface_, nullptr);
    device_ = interface_->createDevice("");
    ASSERT_NE(device_, nullptr);
}

void VulkanTest::TearDown() {
    device_.reset();
    interface_.reset();
    for (const std::string& line : newValidationErrors()) {
        keepLog = true;
        ADD_FAILURE() << line << "\n(log: " << validationLog().string() << ")";
    }
}

std::vector<std::string> VulkanTest::takeValidationErrors() {
    std::vector<std::string> errors = newValidationErrors();
    std::error_code error;
    logStart_ = std::filesystem::file_size(validationLog(), error);
    return errors;
}

std::vector<std::string> VulkanTest::newValidationErrors() const {
    std::ifstream log(validationLog());
    std::error_code error;
    // The layer may start the file over when an instance opens it: then every line is new.
    const std::uintmax_t size = std::filesystem::file_size(validationLog(), error);
    if (size >= logStart_) log.seekg(static_cast<std::streamoff>(logStart_));
    std::vector<std::string> errors;
    std::string line;
    while (std::getline(log, line)) {
        if (line.find("Validation Error") != std::string::npos) errors.push_back(line);
    }
    return errors;
}

} // namespace ferrin_test
