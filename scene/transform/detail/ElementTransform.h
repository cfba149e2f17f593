#pragma once

#include <Eigen/Core>

namespace velmaris {
namespace scene {

class ITransformation;

// A rotation by `radians` about `axis`, which need not have unit length. An
// axis without a finite, non-zero length has no direction: the identity.
Eigen::Matrix3f rotationAbout(const Eigen::Vector3f& axis, float radians);

// What one transformation element does to a placement, for the node that
// applies it (Node::addTransformation) and for the player that composes the
// elements no channel animates: the element as a 4x4 matrix (column-major)
// and the parts of a node's translation, rotation and scale it sets. A new
// kind of element is one class and one case of transformOf.
struct ElementTransform {
    enum Part { NOTHING = 0, TRANSLATION = 1, ROTATION = 2, SCALE = 4, WHOLE = TRANSLATION | ROTATION | SCALE };
    int parts = NOTHING;
    Eigen::Matrix4f matrix = Eigen::Matrix4f::Identity();
};

// Angles in degrees. Look-at and skew elements place nothing.
ElementTransform transformOf(ITransformation& element);

} // namespace scene
} // namespace velmaris
