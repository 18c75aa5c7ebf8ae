// The entry of the render interface: one per back end, made by that back end's factory, and the maker
// of devices.
#pragma once

#include "ferrin/render_capabilities.h"
#include "ferrin/render_device.h"

#include <memory>
#include <string>
#include <vector>

namespace ferrin {

class RenderInterface {
public:
    virtual ~RenderInterface() = default;

    // A device on the adapter named preferredDeviceName when there is one (empty: no preference),
    // else on the best adapter; null when no usable device could be created.
    virtual std::unique_ptr<RenderDevice> createDevice(const std::string& preferredDeviceName) = 0;
    // The adapters found when the interface was created, in the platform's order.
    virtual const std::vector<std::string>& getDeviceNames() const = 0;
    virtual const RenderInterfaceCapabilities& getCapabilities() const = 0;
};

} // namespace ferrin
