/*
 * Ties the interfaces, fonts, textures, listeners and contexts together and decides how long each
 * lives. Images and attribute listeners are looked up on demand and cached by their source or
 * value, failures included. The image cache lasts as long as the render interface that made its
 * handles, and the listener cache as long as its instancer. Font, image and style sheet problems
 * are logged through the system interface.
 */
#include "ui/doc/engine.h"

#include "ui/doc/style_resolver.h"

#include <algorithm>

namespace zanth::doc {

// system_ has to be set before fonts_ is built, because FontEngine's constructor may already
// report a failure through this callback.
Engine::Engine(SystemInterface* system, FileInterface* files)
    : system_(system ? system : &builtin_system_), files_(files ? files : &builtin_files_),
      fonts_(std::make_unique<FontEngine>(
          [this](const std::string& m) { system_->log_message(LogType::warning, m); })) {
    auto sheet = std::make_shared<StyleSheet>();
    sheet->parse(default_style_sheet_text(), "engine defaults", style_diagnostics());
    default_sheet_ = std::move(sheet);
}

Engine::~Engine() {
    // Contexts go first, while the fonts, textures and interfaces of the engine they were given
    // still exist.
    contexts_.clear();
    release_textures();
}

StyleDiagnostics Engine::style_diagnostics() {
    return {[this](const std::string& m) { system_->log_message(LogType::warning, m); },
            &reported_properties_};
}

bool Engine::load_font_face(const std::string& path, bool fallback_face, int weight) {
    std::string bytes, error;
    if (!files_->read_file(path, bytes, error)) {
        system_->log_message(LogType::error, "font " + path + ": " + error);
        return false;
    }
    // The path doubles as the face's name in later log lines.
    return load_font_face_from_memory(std::move(bytes), path, fallback_face, weight);
}

bool Engine::load_font_face_from_memory(std::string bytes, const std::string& name, bool fallback_face,
                                        int weight) {
    std::string error;
    if (fonts_->load_face(std::move(bytes), name, fallback_face, weight, error)) return true;
    system_->log_message(LogType::error, "font " + name + ": " + error);
    return false;
}

void Engine::set_render_interface(RenderInterfaceCompatibility* render) {
    if (render == render_) return;
    // Handles mean something only to the interface that made them, so they are released before
    // render_ changes. Images then load again when next asked for.
    release_textures();
    render_ = render;
}

void Engine::release_textures() {
    if (!render_) return;
    fonts_->atlas().release_textures(*render_);
    for (auto& [source, image] : images_)
        if (image.handle != 0) render_->ReleaseTexture(image.handle);
    images_.clear();
}

// The reference points into the cache and ends when release_textures clears it. Without a render
// interface nothing is cached, so a source asked for too early can still load later.
const Engine::Image& Engine::image(const std::string& source) {
    static const Image none;
    if (!render_ || source.empty()) return none;
    auto it = images_.find(source);
    if (it != images_.end()) return it->second;
    Image image;
    if (!render_->LoadTexture(image.handle, image.size, source)) {
        system_->log_message(LogType::warning, "image '" + source + "' could not be loaded");
        // Discards whatever the failed call wrote. The empty image is cached below, so the failure
        // is logged once and not retried until the cache is cleared.
        image = Image();
    }
    return images_.emplace(source, image).first->second;
}

Size2i Engine::image_size(const std::string& source) {
    return image(source).size;
}

TextureHandle Engine::image_texture(const std::string& source) {
    return image(source).handle;
}

void Engine::set_listener_instancer(EventListenerInstancer* instancer) {
    instancer_ = instancer;
    // The cached pointers, nulls included, are answers of the previous instancer.
    listener_cache_.clear();
}

EventListener* Engine::instance_listener(const std::string& value, Element& element) {
    auto cached = listener_cache_.find(value);
    if (cached != listener_cache_.end()) return cached->second;
    if (!instancer_) return nullptr;
    // The element passed is merely the first to use this value; later elements with the same value
    // get the cached listener without a call.
    EventListener* listener = instancer_->instance_listener(value, element);
    listener_cache_.emplace(value, listener);
    return listener;
}

Context* Engine::create_context(const std::string& name, Size2i dimensions) {
    if (context(name)) {
        system_->log_message(LogType::error, "Context name '" + name + "' already exists.");
        return nullptr;
    }
    contexts_.push_back(std::make_unique<Context>(*this, name, dimensions));
    return contexts_.back().get();
}

Context* Engine::context(const std::string& name) const {
    for (const auto& c : contexts_)
        if (c->name() == name) return c.get();
    return nullptr;
}

void Engine::remove_context(const std::string& name) {
    // Destroys the context, so pointers to it from create_context or context() end here. An
    // unknown name changes nothing.
    contexts_.erase(
        std::remove_if(contexts_.begin(), contexts_.end(), [&](const auto& c) { return c->name() == name; }),
        contexts_.end());
}

} // namespace zanth::doc
