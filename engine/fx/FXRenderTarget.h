#pragma once

#include <cstdint>
#include <vector>

#include "engine/Export.h"

namespace velmaris {
namespace engine {
namespace fx {

// An off-screen render target: a framebuffer object with a colour texture
// and a depth buffer, or (depth only) a depth texture as a shadow map uses.
// GL objects are made and freed with the owner's context current.
class VELMARIS_ENGINE_API FXRenderTarget {
public:
    enum class Kind { Color, Depth };

    explicit FXRenderTarget(Kind kind = Kind::Color);
    // A colour framebuffer someone else owns (a widget's own), drawn into
    // as it stands: it has no texture, resize() only takes the new size and
    // release() leaves it alone.
    FXRenderTarget(unsigned int framebuffer, int width, int height);
    ~FXRenderTarget();

    FXRenderTarget(const FXRenderTarget&) = delete;
    FXRenderTarget& operator=(const FXRenderTarget&) = delete;

    Kind getKind() const { return kind; }
    // The GL 2D texture: RGBA colour, or depth for a Depth target (compare
    // mode GL_COMPARE_REF_TO_TEXTURE). 0 before the first resize.
    unsigned int getTextureID() const { return texture; }
    unsigned int getFramebufferID() const { return framebuffer; }
    int getWidth() const { return width; }
    int getHeight() const { return height; }

    // (Re)creates the GL objects; needs a current context. False when the
    // framebuffer is incomplete or the size is not positive.
    bool resize(int width, int height);
    // Binds the framebuffer and sets the viewport to the whole target.
    void bind() const;
    static void unbind();

    // Reads the colour back, rows from the bottom, 4 bytes per pixel RGBA.
    bool readPixels(std::vector<std::uint8_t>& rgba) const;

    // Frees the GL objects; needs the context that made them.
    void release();

private:
    Kind kind;
    unsigned int framebuffer = 0;
    unsigned int texture = 0;
    unsigned int depth = 0;
    int width = 0;
    int height = 0;
    bool borrowed = false;
};

} // namespace fx
} // namespace engine
} // namespace velmaris
