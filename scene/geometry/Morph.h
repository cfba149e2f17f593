#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

class IGeometry;
class Stream;

// The morph of a controller: its base geometry.
class VELMARIS_SCENE_API Morph {
public:
    explicit Morph(boost::shared_ptr<IGeometry> source);
    virtual ~Morph();

    boost::shared_ptr<IGeometry> getSourceGeometry() const { return source; }
    // Keeps a copy of every stream.
    void setStreams(const std::vector<Stream>& list);

private:
    boost::shared_ptr<IGeometry> source;
    std::vector<boost::shared_ptr<Stream>> streams;
};

} // namespace scene
} // namespace velmaris
