#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

class IGeometry;
class Morph;
class Skin;
class Stream;

// A library entry that deforms a source geometry, through a skin or a morph.
class VELMARIS_SCENE_API Controller {
public:
    Controller(std::string id, std::string name);
    virtual ~Controller();

    std::string getID() const { return id; }
    std::string getName() const { return name; }

    boost::shared_ptr<Skin> getSkin() const { return skin; }
    void setSkin(boost::shared_ptr<Skin> newSkin) { skin = std::move(newSkin); }
    boost::shared_ptr<Morph> getMorph() const { return morph; }
    void setMorph(boost::shared_ptr<Morph> newMorph) { morph = std::move(newMorph); }

    // The skin's source when there is a skin, else the morph's, else empty.
    boost::shared_ptr<IGeometry> getSourceGeometry() const;

    // Keeps a copy of every stream.
    void setStreams(const std::vector<Stream>& list);

private:
    std::string id;
    std::string name;
    std::vector<boost::shared_ptr<Stream>> streams;
    boost::shared_ptr<Skin> skin;
    boost::shared_ptr<Morph> morph;
};

} // namespace scene
} // namespace velmaris
