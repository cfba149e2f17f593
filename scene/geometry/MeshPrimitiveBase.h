#pragma once

#include <functional>
#include <string>
#include <vector>

#include <Eigen/Core>
#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "core/logger/Logger.h"
#include "core/utils/Vector.h"
#include "scene/Export.h"
#include "scene/geometry/IMeshPrimitive.h"
#include "scene/geometry/StreamMapping.h"
#include "scene/geometry/Vertex.h"
#include "scene/geometry/VertexElement.h"

namespace velmaris {
namespace scene {

class Mesh;

// What every mesh primitive shares: its mesh, its own mappings, the index
// stream read in tuples (the mapping at list position k has offset k; the
// tuple width is the number of distinct offsets), the material symbol, the
// bounding box and a logger writing to "SceneManager.log" and the console.
//
// The primitive refers to its mesh without owning it (the mesh owns its
// primitives); once the mesh is gone, operations that need it give their
// failure form. Every index read is checked against the stream it addresses.
class VELMARIS_SCENE_API MeshPrimitiveBase : public IMeshPrimitive {
public:
    MeshPrimitiveBase(boost::shared_ptr<Mesh> mesh, std::vector<StreamMapping> mappings);
    MeshPrimitiveBase(boost::shared_ptr<Mesh> mesh, std::vector<StreamMapping> mappings,
                      std::vector<unsigned int> indices);
    // With the bounds already known: exactly those calculateMinMax would
    // find for the index stream, so that nothing walks it again.
    MeshPrimitiveBase(boost::shared_ptr<Mesh> mesh, std::vector<StreamMapping> mappings,
                      std::vector<unsigned int> indices, const core::utils::Vector<float, 3>& bvMin,
                      const core::utils::Vector<float, 3>& bvMax);
    virtual ~MeshPrimitiveBase();

    const std::vector<unsigned int>& getIndexStream() const override;
    int getIndexStreamStride() override;
    const std::vector<StreamMapping>& getStreamMapping() const override;
    Type getType() override;
    core::utils::Vector<float, 3> getBVMin() override;
    core::utils::Vector<float, 3> getBVMax() override;
    Eigen::Matrix<float, 3, 1> getBVCenter() override;
    void setMaterialSymbol(std::string symbol) override;
    std::string getMaterialSymbol() override;
    // Every face in order, as getPrimitiveAt gives it; empty when one of them
    // cannot be read.
    std::vector<boost::shared_ptr<IPrimitive>> getPrimitives() override;

protected:
    void initLogger();
    // Number of distinct offsets among the mappings.
    int calculateIndexStreamStride();
    // Widens the bounds by every position the index stream references.
    void calculateMinMax();
    // The primitive's own mapping of that semantic first, then the vertices block's.
    boost::shared_ptr<Stream> getStreamBySemantic(StreamSemantic semantic);
    // Position in `mappings` / offset in the tuple of the index serving the
    // semantic (the VERTEX mapping's for a semantic of the vertices block); -1
    // when there is none, logged when the primitive has no VERTEX mapping.
    int getStreamMappingIndexForSemantic(StreamSemantic semantic);
    int getStreamMappingOffsetForSemantic(StreamSemantic semantic);
    // Finds the stream that receives the element's values, creating it and its
    // mapping when missing; created streams fold equal tuples when `fold`.
    boost::shared_ptr<Stream> validateStreamStateForVertexElement(boost::shared_ptr<VertexElement> element,
                                                                  bool fold);

    // Appends one index tuple per corner, inserting the corners' values into
    // their streams. A refused face leaves the primitive, its mappings and the
    // mesh's streams and vertices block exactly as they were.
    bool appendFace(const std::vector<boost::shared_ptr<Vertex>>& corners, bool fold);
    // The index of the mapping's input in the tuple starting at `start`;
    // false when the offset or the position lies outside the index stream.
    bool readIndex(std::size_t start, const StreamMapping& mapping, unsigned int& index) const;
    // Tuple `index` of the stream; false when it lies past the stream's end.
    static bool readTuple(const boost::shared_ptr<Stream>& stream, unsigned int index, std::vector<float>& out);
    // Gives a vertex the values of one input with the setter of its semantic;
    // POSITION only when `positions` (they come from the vertices block).
    static void applyToVertex(Vertex& vertex, StreamSemantic semantic, std::vector<float> values, bool positions);

    core::logger::Logger logger;
    boost::weak_ptr<Mesh> mesh;
    std::vector<StreamMapping> mappings;
    std::vector<unsigned int> indices;
    Type type;
    std::string materialSymbol;
    core::utils::Vector<float, 3> bvMin;
    core::utils::Vector<float, 3> bvMax;

private:
    friend class Mesh;

    // Points every mapping at the stream `replace` gives for its stream.
    void rebindStreams(const std::function<boost::shared_ptr<Stream>(const boost::shared_ptr<Stream>&)>& replace);

    boost::shared_ptr<Stream> streamBySemantic(const Mesh* owner, StreamSemantic semantic) const;
    int slotForSemantic(const Mesh* owner, StreamSemantic semantic, bool wantOffset);
    void widen(const float* values, int size);

    struct PendingValue {
        const VertexElement* element;
        Stream* stream;
        int slot;
    };
    std::vector<PendingValue> pending; // scratch of appendFace
};

} // namespace scene
} // namespace velmaris
