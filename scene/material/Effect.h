#pragma once

#include "scene/FileReference.h"

namespace velmaris {
namespace scene {

// An effect file by id; the rendering engine loads it.
class VELMARIS_SCENE_API Effect : public FileReference {
public:
    Effect(std::string id, std::string filename, std::string name)
        : FileReference(std::move(id), std::move(filename), std::move(name))
    {
    }
};

} // namespace scene
} // namespace velmaris
