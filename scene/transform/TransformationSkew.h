#pragma once

#include <string>

#include "core/utils/Vector.h"
#include "scene/Export.h"
#include "scene/transform/ITransformation.h"

namespace velmaris {
namespace scene {

// A skew by an angle (degrees) along a rotation axis and a translation axis.
class VELMARIS_SCENE_API TransformationSkew : public ITransformation {
public:
    using Vector = core::utils::Vector<float, 3>;

    TransformationSkew(float angle, Vector rotation, Vector translation);
    // Copies the values and the flag; the copy has no sid.
    TransformationSkew(const TransformationSkew& other);
    // Copies everything, the sid included.
    TransformationSkew& operator=(const TransformationSkew& other) = default;
    virtual ~TransformationSkew() = default;

    Type getType() override { return type; }
    bool updated() override;
    void setSid(std::string value) override { sid = std::move(value); }
    std::string getSid() override { return sid; }
    boost::shared_ptr<ITransformation> clone() override;

    float getAngle() const { return angle; }
    // Writing through these references leaves the flag alone.
    Vector& getRotation() { return rotation; }
    Vector& getTranslation() { return translation; }
    void setAngle(float value);
    void setRotation(Vector value);
    void setTranslation(Vector value);

private:
    float angle;
    Vector rotation;
    Vector translation;
    Type type;
    std::string sid;
    bool updatedFlag;
};

} // namespace scene
} // namespace velmaris
