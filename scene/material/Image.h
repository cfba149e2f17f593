#pragma once

#include "scene/FileReference.h"

namespace velmaris {
namespace scene {

// An image file by id (textures, the environment image).
class VELMARIS_SCENE_API Image : public FileReference {
public:
    Image(std::string id, std::string filename, std::string name)
        : FileReference(std::move(id), std::move(filename), std::move(name))
    {
    }
};

} // namespace scene
} // namespace velmaris
