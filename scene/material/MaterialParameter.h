#pragma once

#include <string>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

// A named effect parameter; the value is text in the form its type implies
// (for "texture" the scene stores an image id).
class VELMARIS_SCENE_API MaterialParameter {
public:
    MaterialParameter(std::string name, std::string type, std::string value)
        : name(std::move(name)), type(std::move(type)), value(std::move(value))
    {
    }
    virtual ~MaterialParameter() = default;

    std::string getName() const { return name; }
    std::string getType() const { return type; }
    std::string getValue() const { return value; }
    void setName(std::string value_) { name = std::move(value_); }
    void setValue(std::string value_) { value = std::move(value_); }

private:
    std::string name;
    std::string type;
    std::string value;
};

} // namespace scene
} // namespace velmaris
