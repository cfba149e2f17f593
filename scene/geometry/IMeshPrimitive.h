#pragma once

#include <string>
#include <vector>

#include <Eigen/Core>
#include <boost/shared_ptr.hpp>

#include "core/utils/Vector.h"
#include "scene/Export.h"
#include "scene/geometry/IPrimitive.h"
#include "scene/geometry/StreamMapping.h"

namespace velmaris {
namespace scene {

class Controller;
class Mesh;

// One indexed list of faces inside a Mesh. Held through boost::shared_ptr,
// which deletes the concrete type; the destructor is protected so that nothing
// deletes through the interface.
class VELMARIS_SCENE_API IMeshPrimitive {
public:
    enum Type : int {
        TRIANGLES = 1,
        POLYGONS = 2,
        LINES = 3,
        LINE_STRIPS = 4,
        POLYLISTS = 5,
        TRIANGLE_FANS = 6,
        TRIANGLE_STRIPS = 7,
        INVALID = 8
    };

    // "Triangles", "Polygons", "Lines", "Line Strips", "Poly lists",
    // "Triangle Fans", "Triangle Strips", "Invalid"; any other value "Invalid2".
    static std::string typeToString(Type type);

    virtual const std::vector<unsigned int>& getIndexStream() const = 0;
    virtual int getIndexStreamStride() = 0;
    virtual const std::vector<StreamMapping>& getStreamMapping() const = 0;
    virtual Type getType() = 0;
    // Number of faces.
    virtual unsigned int getCount() = 0;
    virtual boost::shared_ptr<IPrimitive> getPrimitiveAt(unsigned int index) = 0;
    virtual std::vector<boost::shared_ptr<IPrimitive>> getPrimitives() = 0;
    virtual void print() = 0;
    virtual core::utils::Vector<float, 3> getBVMin() = 0;
    virtual core::utils::Vector<float, 3> getBVMax() = 0;
    virtual Eigen::Matrix<float, 3, 1> getBVCenter() = 0;
    virtual void setMaterialSymbol(std::string symbol) = 0;
    virtual std::string getMaterialSymbol() = 0;
    virtual void recalculateVertexNormals() = 0;
    virtual void subDivide(boost::shared_ptr<Controller> controller) = 0;
    // A copy that belongs to the given mesh.
    virtual boost::shared_ptr<IMeshPrimitive> clone(boost::shared_ptr<Mesh> mesh) = 0;

protected:
    IMeshPrimitive() = default;
    IMeshPrimitive(const IMeshPrimitive&) = default;
    IMeshPrimitive& operator=(const IMeshPrimitive&) = default;
    ~IMeshPrimitive() = default;
};

} // namespace scene
} // namespace velmaris
