#pragma once

#include <string>

#include "core/utils/Vector.h"
#include "scene/Export.h"
#include "scene/transform/TransformationElement.h"

namespace velmaris {
namespace scene {

// A translation along x, y and z.
class VELMARIS_SCENE_API TransformationTranslate
    : public TransformationElement<TransformationTranslate, ITransformation::TRANSLATE> {
public:
    using Vector = core::utils::Vector<float, 3>;

    TransformationTranslate(); // (0, 0, 0)
    explicit TransformationTranslate(Vector value);
    // Copies the values and the flag; the copy has no sid.
    TransformationTranslate(const TransformationTranslate& other) = default;
    // Copies everything, the sid included.
    TransformationTranslate& operator=(const TransformationTranslate& other) = default;
    virtual ~TransformationTranslate() = default;

    // Writing through the reference leaves the flag alone.
    Vector& getTranslation() { return translation; }
    void setTranslation(Vector value);

private:
    Vector translation;
};

} // namespace scene
} // namespace velmaris
