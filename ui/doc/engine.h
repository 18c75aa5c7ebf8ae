// The engine's top: the system, file and render interfaces, the event-listener instancer
// with its cache of listeners, the font faces, the engine's default style sheet and the
// contexts.
#pragma once

#include "ui/doc/context.h"
#include "ui/doc/event.h"
#include "ui/doc/file_interface.h"
#include "ui/doc/font_engine.h"
#include "ui/doc/geometry.h"
#include "ui/doc/render_interface.h"
#include "ui/doc/style_sheet.h"
#include "ui/doc/system_interface.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zanth::doc {

class Engine {
public:
    // Without a system or file interface the built-in one serves.
    explicit Engine(SystemInterface* system = nullptr, FileInterface* files = nullptr);
    // Destroys the contexts, then releases every texture made in the render interface.
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    SystemInterface& system() const { return *system_; }
    FileInterface& files() const { return *files_; }

    // Registers a font face from a file (read through the file interface); `weight` 0 takes
    // the face's own. A fallback face serves the glyphs the others lack. A file that cannot
    // be read or that FreeType refuses is logged and answers false.
    bool load_font_face(const std::string& path, bool fallback_face = false, int weight = 0);
    bool load_font_face_from_memory(std::string bytes, const std::string& name, bool fallback_face = false,
                                    int weight = 0);
    FontEngine& fonts() { return *fonts_; }

    // Where contexts draw; textures made in the previous interface are released through it.
    void set_render_interface(RenderInterfaceCompatibility* render);
    RenderInterfaceCompatibility* render_interface() const { return render_; }
    // An image named by a document, loaded through the render interface once; size 0 and
    // handle 0 when there is none.
    Size2i image_size(const std::string& source);
    TextureHandle image_texture(const std::string& source);

    // The rules every document starts from (sizes and colours of the controls).
    const std::shared_ptr<const StyleSheet>& default_style_sheet() const { return default_sheet_; }
    // Style sheet warnings go to the log; each unknown property name once per engine.
    StyleDiagnostics style_diagnostics();

    // The instancer is asked for each event attribute value once; what it returns (a
    // listener, or null for a value that names nothing) is kept and shared by every
    // element with that value. A new instancer starts with an empty cache.
    void set_listener_instancer(EventListenerInstancer* instancer);
    EventListener* instance_listener(const std::string& value, Element& element);

    // Null, with a log line, for a name that exists.
    Context* create_context(const std::string& name, Size2i dimensions);
    Context* context(const std::string& name) const;
    void remove_context(const std::string& name);

private:
    struct Image {
        TextureHandle handle = 0;
        Size2i size;
    };
    const Image& image(const std::string& source);
    void release_textures();

    SystemInterface builtin_system_;
    FileInterface builtin_files_;
    SystemInterface* system_;
    FileInterface* files_;
    std::unique_ptr<FontEngine> fonts_;
    std::unordered_set<std::string> reported_properties_;
    std::shared_ptr<const StyleSheet> default_sheet_;
    RenderInterfaceCompatibility* render_ = nullptr;
    std::unordered_map<std::string, Image> images_;
    EventListenerInstancer* instancer_ = nullptr;
    std::unordered_map<std::string, EventListener*> listener_cache_;
    std::vector<std::unique_ptr<Context>> contexts_;
};

} // namespace zanth::doc
