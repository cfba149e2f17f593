#pragma once

#include <string>

#include <Eigen/Core>
#include <boost/shared_ptr.hpp>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

class Controller;

// Interface of every geometry (meshes and convex meshes). Owners hold
// implementations through boost::shared_ptr, which deletes the concrete type;
// the destructor is protected so that nothing deletes through the interface.
class VELMARIS_SCENE_API IGeometry {
public:
    enum Type { CONVEX_MESH = 0, MESH = 1, SPLINE = 2, INVALID = 3 };

    // "Convex Mesh", "Mesh", "Spline", "Invalid"; any other value "Invalid2".
    static std::string typeToString(Type type);

    virtual std::string getID() = 0;
    virtual void setID(std::string id) = 0;
    virtual std::string getName() = 0;
    virtual void setName(std::string name) = 0;
    virtual void setType(Type type) = 0;
    virtual Type getType() = 0;
    virtual void print() = 0;
    virtual boost::shared_ptr<IGeometry> clone() = 0;
    virtual Eigen::Vector3f getBVCenter() = 0;
    virtual Eigen::Vector3f getBVMin() = 0;
    virtual Eigen::Vector3f getBVMax() = 0;
    virtual void recalculateVertexNormals() = 0;
    virtual void subDivide(boost::shared_ptr<Controller> controller) = 0;

protected:
    IGeometry() = default;
    IGeometry(const IGeometry&) = default;
    IGeometry& operator=(const IGeometry&) = default;
    ~IGeometry() = default;
};

} // namespace scene
} // namespace velmaris
