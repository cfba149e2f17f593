#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <Eigen/Core>
#include <Eigen/Geometry>
#include <boost/shared_ptr.hpp>

#include "scene/Node.h"
#include "scene/animation/Animation.h"
#include "scene/animation/AnimationManager.h"
#include "scene/animation/detail/KeyCursor.h"
#include "scene/geometry/Stream.h"
#include "scene/transform/ITransformation.h"
#include "scene/transform/TransformationRotate.h"

// The player's evaluation plan: what a tick needs of the current clip,
// prepared once and kept while the clip, its samplers and the node tree stay
// as they were.

namespace velmaris {
namespace scene {
namespace detail {

// The object's first two cache lines, for reading and writing.
inline void prefetchObject(const void* object)
{
#if defined(__GNUC__)
    if (!object)
        return;
    __builtin_prefetch(object, 1);
    __builtin_prefetch(static_cast<const char*>(object) + 64, 1);
#else
    (void)object;
#endif
}

// Pre-order, the first node with an id wins, as SceneManager::getNodeByID.
typedef std::unordered_map<std::string, boost::shared_ptr<Node>> NodeIndex;

inline NodeIndex indexNodes(const std::vector<boost::shared_ptr<Node>>& nodes)
{
    NodeIndex index;
    index.reserve(nodes.size());
    for (const boost::shared_ptr<Node>& node : nodes)
        if (node)
            index.emplace(node->getID(), node);
    return index;
}

inline boost::shared_ptr<Node> findNode(const NodeIndex& index, const std::string& id)
{
    NodeIndex::const_iterator it = index.find(id);
    return it == index.end() ? boost::shared_ptr<Node>() : it->second;
}

inline boost::shared_ptr<ITransformation> elementWithSid(const boost::shared_ptr<Node>& node, const std::string& sid)
{
    for (const boost::shared_ptr<ITransformation>& element : node->getOriginalTransformations())
        if (element && element->getSid() == sid)
            return element;
    return boost::shared_ptr<ITransformation>();
}

} // namespace detail

// What evaluation needs of one channel, found once per plan.
struct AnimationManager::Plan {
    // The rotations and column lengths of the two keys a matrix channel
    // blends (each is an SVD), kept while the channel stays on keys k0, k1
    // of unchanged streams.
    struct KeyPair {
        bool valid = false;
        std::size_t k0 = 0, k1 = 0;
        Eigen::Quaternionf rotation[2];
        Eigen::Vector3f lengths[2];
        Eigen::Vector3f translation[2];
        // What Eigen's slerp from rotation[0] to rotation[1] computes before
        // it looks at the blend factor, kept for the pair.
        float dot = 0.0f, theta = 0.0f, sinTheta = 0.0f;
        // Whether both rotations are finite.
        bool finite = false;

        void decompose(const float* a, const float* b);
        // rotation[0].slerp(s, rotation[1]), bit for bit, with two sines
        // instead of three and an arc cosine.
        Eigen::Quaternionf slerp(float s) const;
    };

    // What a stream looked like when the channel last read it: a change of
    // buffer, length or generation means its values may have changed.
    struct Stamp {
        const void* buffer = nullptr;
        std::size_t size = 0;
        std::uint64_t generation = 0;

        // Records the stream as it is now; true when that differs.
        bool renew(const void* nowBuffer, std::size_t nowSize, std::uint64_t nowGeneration)
        {
            if (buffer == nowBuffer && size == nowSize && generation == nowGeneration)
                return false;
            buffer = nowBuffer;
            size = nowSize;
            generation = nowGeneration;
            return true;
        }
    };

    struct Slot;

    // The two keys of a channel around the evaluated time t: k1 the first at
    // or after t, k0 the one before it (k1 itself at the first key).
    struct Keys {
        std::size_t k0, k1;
        float t0, t1, t;
        InterpolationType kind;
        const std::vector<float>* values; // the output stream's floats
    };

    struct Channel {
        int slot = -1; // -1: the channel names no node of the scene
        int kind = ITransformation::MATRIX;
        int coordinate = -1;
        boost::shared_ptr<Stream> input;
        boost::shared_ptr<Stream> output;
        boost::shared_ptr<Stream> interpolation;
        boost::shared_ptr<TransformationRotate> rotate;
        // Learnt from the streams, kept while none of them changed.
        Stamp inputStamp, outputStamp, namesStamp;
        unsigned long keyRevision = 0;
        bool stamped = false;
        detail::KeyCursor cursor;
        // The interpolation kind of key kindKey.
        std::size_t kindKey = 0;
        bool kindKnown = false;
        InterpolationType kindOfKey = InterpolationType::LINEAR;
        KeyPair keys;

        // Forgets what was learnt from the streams when they changed.
        void followStreams(unsigned long keyEdits);
        // Asks for the memory keysAt and apply read first.
        template <typename Slots>
        void prefetch(Slots& slots) const
        {
            if (slot < 0)
                return;
            detail::prefetchObject(input.get());
            detail::prefetchObject(output.get());
            detail::prefetchObject(interpolation.get());
            detail::prefetchObject(&slots[slot]);
        }
        // The keys around t; false when the channel names no node, has no
        // time input, ends before t, or lacks an output or an interpolation
        // for key k0.
        bool keysAt(const AnimationManager& player, float t, unsigned long keyEdits, Keys& out);
        // The channel's contribution to its node's matrices: a matrix channel
        // goes into M0 and the scale, a translate into M0, a scale into M2, a
        // rotate into M1. Look-at and skew elements contribute nothing.
        void apply(AnimationManager& player, Slot& target, const Keys& at);
        void applyMatrix(const AnimationManager& player, Slot& target, const Keys& at);
        void applyTranslateOrScale(AnimationManager& player, Slot& target, const Keys& at) const;
        void applyRotate(AnimationManager& player, Slot& target, const Keys& at);
    };

    // One animated node, in the order of a map keyed by the node.
    struct Slot {
        EIGEN_MAKE_ALIGNED_OPERATOR_NEW
        boost::shared_ptr<Node> node;
        // Products with an identity are skipped: most nodes have one matrix
        // channel and nothing else.
        bool baseIsIdentity = true;
        bool m0IsIdentity = true, m1IsIdentity = true;
        // M2 is the identity with `scale` on its diagonal until a scale
        // channel multiplies it: only then is the whole matrix kept.
        bool m2IsDiagonal = true;
        // Whether M0 x M1 holds only rotations (blended matrix keys, rotate
        // channels) and translations: its columns then have unit length
        // within rounding, and the node need not divide them by it.
        bool unitColumns = true;
        // The tick whose channels the matrices hold.
        unsigned long tick = 0;
        Eigen::Vector3f scale;
        // Read on every tick, beside the fields above; the rest only when a
        // node has more than one matrix channel or a base.
        Eigen::Matrix4f m0;
        Eigen::Matrix4f m1, m2;
        Eigen::Matrix4f base;

        void multiplyM0(const Eigen::Matrix4f& right)
        {
            if (m0IsIdentity)
                m0 = right;
            else
                m0 = m0 * right;
            m0IsIdentity = false;
        }
        void setScale(int i, float value)
        {
            if (m2IsDiagonal)
                scale[i] = value;
            else
                m2(i, i) = value;
        }
        void multiplyM2(const Eigen::Matrix4f& right)
        {
            if (m2IsDiagonal) {
                m2.setIdentity();
                m2.diagonal().head<3>() = scale;
                m2IsDiagonal = false;
            }
            m2 = m2 * right;
        }
        Eigen::Vector3f scaleFactors() const
        {
            return m2IsDiagonal ? scale : Eigen::Vector3f(m2(0, 0), m2(1, 1), m2(2, 2));
        }
        // Identity matrices and unit scale, before the channels of a tick.
        // Identity matrices and unit scale, before the first channel of a
        // tick.
        void startTick(unsigned long now)
        {
            if (tick != now) {
                tick = now;
                restart();
            }
        }
        void restart()
        {
            m0IsIdentity = true;
            m1IsIdentity = true;
            m2IsDiagonal = true;
            unitColumns = true;
            scale.setOnes();
        }
    };

    boost::shared_ptr<Animation> clip;
    // What the plan was built from: the revisions of clips, samplers and
    // nodes, and the root of the walk (empty when the scene had none).
    unsigned long clipRevision = 0;
    unsigned long samplerRevision = 0;
    unsigned long treeRevision = 0;
    boost::shared_ptr<Node> root;
    std::vector<Channel> channels;
    std::vector<Slot, Eigen::aligned_allocator<Slot>> slots;
    // Counts the plan's ticks; a slot no channel reached in a tick is
    // restarted when it is written.
    unsigned long tick = 0;
    // How many channels or nodes ahead a tick asks for memory.
    static const std::size_t kAhead = 4;

    // Every channel at t, into the matrices of its slot. keyEdits: the
    // clips' key-edit count now.
    void evaluate(AnimationManager& player, float t, unsigned long keyEdits);
    // Each node's local matrix, base * M0 * M1, and scale, written to it.
    void writePlacements(const boost::shared_ptr<SceneManager>& scene);
};

} // namespace scene
} // namespace velmaris
