/*
 * Keeps an ordered list of shared render passes under a name; passes are appended one at a time
 * and read back by count and index.
 */
#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "scene/Export.h"
#include "scene/material/Render.h"

namespace velmaris {
namespace scene {

// A named list of render passes.
class VELMARIS_SCENE_API Evaluator {
public:
    explicit Evaluator(std::string name = std::string()) : name(std::move(name)) {}

    const std::string& getName() const { return name; }
    void setName(const std::string& value) { name = value; }

    // An empty pointer is ignored.
    void addRender(boost::shared_ptr<Render> render)
    {
        if (render)
            renders.push_back(std::move(render));
    }
    unsigned int getRendersCount() const { return static_cast<unsigned int>(renders.size()); }
    boost::shared_ptr<Render> getRenderAt(unsigned int index) const
    {
        // An index at or past the count yields an empty pointer: with two passes, index 2 returns
        // empty rather than reading past the end.
        return index < renders.size() ? renders[index] : boost::shared_ptr<Render>();
    }

private:
    std::string name;
    std::vector<boost::shared_ptr<Render>> renders;
};

} // namespace scene
} // namespace velmaris
