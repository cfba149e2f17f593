#pragma once

#include <string>

#include "core/utils/Vector.h"
#include "scene/Export.h"
#include "scene/transform/ITransformation.h"

namespace velmaris {
namespace scene {

// A translation along x, y and z.
class VELMARIS_SCENE_API TransformationTranslate : public ITransformation {
public:
    using Vector = core::utils::Vector<float, 3>;

    TransformationTranslate(); // (0, 0, 0)
    explicit TransformationTranslate(Vector value);
    // Copies the values and the flag; the copy has no sid.
    TransformationTranslate(const TransformationTranslate& other);
    // Copies everything, the sid included.
    TransformationTranslate& operator=(const TransformationTranslate& other) = default;
    virtual ~TransformationTranslate() = default;

    Type getType() override { return type; }
    bool updated() override;
    void setSid(std::string value) override { sid = std::move(value); }
    std::string getSid() override { return sid; }
    boost::shared_ptr<ITransformation> clone() override;

    // Writing through the reference leaves the flag alone.
    Vector& getTranslation() { return translation; }
    void setTranslation(Vector value);

private:
    Vector translation;
    Type type;
    std::string sid;
    bool updatedFlag;
};

} // namespace scene
} // namespace velmaris
