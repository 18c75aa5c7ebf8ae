// Documents drawn by the CPU rasteriser with the menu's fonts from the resources folder,
// and ImageMagick's reading of a pixel of the PNG they were written to.
#pragma once

#include "doc_fixture.h"
#include "soft_renderer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace zanth::doc::testing {

std::string fonts_dir();
// The path of a file in the build folder (CI keeps the PNGs written there).
std::string artefact_path(const std::string& name);
// The pixel at (x, y) of a PNG as ImageMagick's convert reads it.
Colour imagemagick_pixel(const std::string& png, int x, int y);

class DrawTest : public DocTest {
protected:
    // The engine lets go of the rasteriser (releasing its textures) before it goes.
    ~DrawTest() override { engine.set_render_interface(nullptr); }
    void SetUp() override;
    // A new rasteriser of that size, given to the engine (which releases its textures
    // from the old one), and the context at that size.
    void resize(int width, int height);
    // Lays the shown documents out, draws them on a fresh background and writes the PNG.
    void draw(const std::string& png_name, Colour background = {0, 0, 0, 255});
    // Loads a document from text with one linked sheet served from memory.
    Document* load_styled(const std::string& body, const std::string& sheet);

    std::unique_ptr<SoftRenderer> renderer;
    std::string png;
};

} // namespace zanth::doc::testing
