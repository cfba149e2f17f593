#pragma once

#include <map>
#include <string>

#include "engine/detail/GL.h"
#include "engine/fx/FXEffect.h"
#include "engine/fx/FXManager.h"

namespace velmaris {
namespace engine {
namespace renderer {

// The GL textures of the files that materials name. A file is looked up on
// disk and decoded once for each effect that names it; the effect's next
// load (FXManager::reloadEffect) looks it up and reads it again. Every call
// needs the renderer's GL context current.
class TextureCache {
public:
    TextureCache() = default;
    TextureCache(const TextureCache&) = delete;
    TextureCache& operator=(const TextureCache&) = delete;

    // The texture of `file` as named by a material of `effect` (relative
    // names are looked for as given, next to the effect's file, then in the
    // manager's search paths); 0 when it cannot be read or is past the
    // bounds, with a line in "Engine.log" once.
    GLuint texture(const std::string& file, const fx::FXEffect* effect, const fx::FXManager& fxManager);

    // Frees every texture; needs the context that made them.
    void release();

private:
    struct Entry {
        bool read = false;
        unsigned long loadStamp = 0; // of the effect when the file was read
        GLuint name = 0;             // 0: could not be read
    };

    // By effect id and file name as given.
    std::map<std::pair<std::string, std::string>, Entry> entries;
};

} // namespace renderer
} // namespace engine
} // namespace velmaris
