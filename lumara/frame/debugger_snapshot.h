// What the renderer state reads of the debugger record, which lives with the developer windows above
// it: whether display-list processing is paused, and the settings copied into each workload and
// present (the renderer's threads never read the record itself).
#pragma once

namespace Lumara {

class Workload;
struct Present;

class DebuggerSnapshot {
public:
    virtual ~DebuggerSnapshot() = default;
    virtual bool isPaused() const = 0;
    // repeat: the workload is handed over again by a paused screen update.
    virtual void copySnapshot(Workload& workload, bool repeat) const = 0;
    virtual void copySnapshot(Present& present) const = 0;
};

} // namespace Lumara
