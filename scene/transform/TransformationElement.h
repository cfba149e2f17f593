#pragma once

#include <string>
#include <utility>

#include <boost/shared_ptr.hpp>

#include "scene/transform/ITransformation.h"

namespace velmaris {
namespace scene {

// What every transformation element shares: its type, its sid and its change
// flag, and a clone of the concrete class. `Element` is the concrete class
// (it derives from TransformationElement<Element, kType>).
//
// A new element counts as changed. Copy construction copies the flag but not
// the sid, so copies and clones start without one; assignment copies both.
template <class Element, ITransformation::Type kType>
class TransformationElement : public ITransformation {
public:
    Type getType() override { return kType; }
    bool updated() override
    {
        const bool was = updatedFlag;
        updatedFlag = false;
        return was;
    }
    void setSid(std::string value) override { sid = std::move(value); }
    std::string getSid() override { return sid; }
    boost::shared_ptr<ITransformation> clone() override
    {
        return boost::shared_ptr<ITransformation>(new Element(static_cast<const Element&>(*this)));
    }

protected:
    TransformationElement() = default;
    TransformationElement(const TransformationElement& other) : ITransformation(other), updatedFlag(other.updatedFlag)
    {
    }
    TransformationElement& operator=(const TransformationElement& other) = default;
    ~TransformationElement() = default;

    // For the setters of the concrete class.
    void markUpdated() { updatedFlag = true; }

private:
    std::string sid;
    bool updatedFlag = true;
};

} // namespace scene
} // namespace velmaris
