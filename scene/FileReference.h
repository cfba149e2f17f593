#pragma once

#include <string>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

// A record of a file by id: what effects and images have in common.
class VELMARIS_SCENE_API FileReference {
public:
    // Note the order: file name second, name third.
    FileReference(std::string id, std::string filename, std::string name)
        : id(std::move(id)), name(std::move(name)), filename(std::move(filename))
    {
    }

    const std::string& getID() const { return id; }
    const std::string& getName() const { return name; }
    const std::string& getFilename() const { return filename; }

    void setID(const std::string& value) { id = value; }
    void setName(const std::string& value) { name = value; }
    void setFileName(const std::string& value) { filename = value; }

protected:
    ~FileReference() = default;

private:
    std::string id;
    std::string name;
    std::string filename;
};

} // namespace scene
} // namespace velmaris
