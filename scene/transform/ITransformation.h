#pragma once

#include <string>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

// A transformation element of a node (look-at, matrix, rotate, scale, skew,
// translate). Elements are values with a change flag; they compute no
// matrices. Angles are in degrees.
//
// Owners hold elements through boost::shared_ptr, which deletes the concrete
// class; the destructor is protected so nothing deletes through the interface.
class VELMARIS_SCENE_API ITransformation {
public:
    enum Type { LOOKAT = 0, MATRIX = 1, ROTATE = 2, SCALE = 3, SKEW = 4, TRANSLATE = 5 };

    virtual Type getType() = 0;
    // True once after each change: reading clears the flag.
    virtual bool updated() = 0;
    virtual void setSid(std::string sid) = 0;
    virtual std::string getSid() = 0;
    // A copy of the same class with the same values and flag, without the sid.
    virtual boost::shared_ptr<ITransformation> clone() = 0;

protected:
    ITransformation() = default;
    ITransformation(const ITransformation&) = default;
    ITransformation& operator=(const ITransformation&) = default;
    ~ITransformation() = default;
};

} // namespace scene
} // namespace velmaris
