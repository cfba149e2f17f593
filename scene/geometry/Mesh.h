#pragma once

#include <string>
#include <vector>

#include <Eigen/Core>
#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/geometry/IGeometry.h"
#include "scene/geometry/IMeshPrimitive.h"
#include "scene/geometry/Stream.h"
#include "scene/geometry/StreamMapping.h"

namespace velmaris {
namespace scene {

class Controller;
class MeshPrimitiveBase;

// A geometry made of named float streams, a vertices block of mappings that
// says which streams hold the per-vertex values, and mesh primitives that
// index into them. The mesh owns its primitives; they refer back to it
// without owning it. No lock of its own: callers serialise.
class VELMARIS_SCENE_API Mesh : public IGeometry {
public:
    Mesh(std::string id, std::string name);
    // Copies every field (bounds cache included); shares streams and primitives.
    Mesh(const Mesh&) = default;
    Mesh& operator=(const Mesh&) = default;
    virtual ~Mesh();

    std::string getID() override;
    // Leaves the vertices id as it was.
    void setID(std::string id) override;
    std::string getName() override;
    void setName(std::string name) override;
    void setType(IGeometry::Type type) override;
    IGeometry::Type getType() override;
    // Prints every primitive.
    void print() override;
    // Own copies of the streams; the copied vertices block and primitives
    // refer to those copies, so a change to the clone never reaches this mesh.
    boost::shared_ptr<IGeometry> clone() override;
    // Computed on the first query and kept: later changes do not refresh them.
    Eigen::Matrix<float, 3, 1> getBVCenter() override;
    Eigen::Matrix<float, 3, 1> getBVMin() override;
    Eigen::Matrix<float, 3, 1> getBVMax() override;
    void recalculateVertexNormals() override;
    void subDivide(boost::shared_ptr<Controller> controller) override;

    std::string getVerticesID();
    void setVerticesID(std::string id);

    // Appends without any check.
    void addStream(boost::shared_ptr<Stream> stream);
    // The first stream of that exact name, else empty.
    boost::shared_ptr<Stream> getStream(std::string name);
    // Removes the first entry holding that very stream; mappings keep it.
    void removeStream(boost::shared_ptr<Stream> stream);
    std::vector<boost::shared_ptr<Stream>> getStreams();
    void setStreams(std::vector<boost::shared_ptr<Stream>> streams);
    void clearStreams();

    // Dropped silently when a mapping of the same semantic is present.
    void addVerticesMapping(StreamMapping mapping);
    const std::vector<StreamMapping>& getVertices() const;
    void setVertices(std::vector<StreamMapping> vertices);
    void clearVertices();

    // An empty pointer is ignored.
    void addPrimitive(boost::shared_ptr<IMeshPrimitive> primitive);
    boost::shared_ptr<IMeshPrimitive> getPrimitive(unsigned int index);
    unsigned int getPrimitiveCount();
    const std::vector<boost::shared_ptr<IMeshPrimitive>>& getMeshPrimitives();

protected:
    friend class MeshPrimitiveBase;

    void computeBounds();
    // Gives `copy` clones of the streams and primitives, remapped onto them.
    void cloneInto(const boost::shared_ptr<Mesh>& copy);

    std::string id;
    std::string name;
    std::string verticesID;
    std::vector<boost::shared_ptr<Stream>> streams;
    std::vector<StreamMapping> vertices;
    std::vector<boost::shared_ptr<IMeshPrimitive>> primitives;
    IGeometry::Type type;
    bool bvValid;
    Eigen::Matrix<float, 3, 1> bvMin;
    Eigen::Matrix<float, 3, 1> bvMax;
    Eigen::Matrix<float, 3, 1> bvCenter;
    int bvSampleLimit;
};

} // namespace scene
} // namespace velmaris
