/*
 * Turns the current clip and a time into node placements. playAnimation first makes sure the plan
 * matches the clip, the samplers and the node tree; then evaluate goes through the channels and
 * writePlacements writes the nodes. A channel finds the pair of keys around the time and
 * multiplies its result into the slot of its node: M0 for matrices and translations, M1 for
 * rotations, M2 for scales. Channels of one node share a slot, so their order in the plan decides
 * the product. What a channel derived from its streams is kept between ticks until followStreams
 * sees a change.
 */
#include "scene/animation/AnimationManager.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "core/utils/Angles.h"
#include "core/utils/Matrix.h"
#include "scene/SceneManager.h"
#include "scene/animation/Sampler.h"
#include "scene/animation/detail/AnimationPlan.h"
#include "scene/detail/TransformationEvents.h"
#include "scene/transform/TransformationRotate.h"
#include "scene/transform/detail/ElementTransform.h"

// The evaluation of a tick: the interpolation kinds and formulas, the plan
// built from the clip, and its channels turned into the nodes' placements.

namespace velmaris {
namespace scene {

namespace {

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// True for a single parameter spelled exactly TIME, in upper case. A null stream gives false, and
// keysAt relies on this before it lets followStreams read the input.
inline bool isTimeStream(const Stream* input)
{
    if (!input || input->params.size() != 1)
        return false;
    const std::string& name = input->params.front().first;
    return name.size() == 4 && std::memcmp(name.data(), "TIME", 4) == 0;
}

Eigen::Vector3f toEigen(const core::utils::Vector<float, 3>& v)
{
    return Eigen::Vector3f(v[0], v[1], v[2]);
}

// Zero times a finite sum is 0, while an infinity or NaN among the entries makes the product NaN,
// so one test covers all nine.
inline bool allFinite(const Eigen::Matrix3f& m)
{
    return std::isfinite(m.sum() * 0.0f);
}

} // namespace

// ---------------------------------------------------------------- interpolation

AnimationManager::InterpolationType AnimationManager::getInterpolationType(std::string name) const
{
    name = lowerCase(name);
    if (name == "step")
        return InterpolationType::STEP;
    if (name == "linear")
        return InterpolationType::LINEAR;
    if (name == "bezier")
        return InterpolationType::BEZIER;
    if (name == "hermite")
        return InterpolationType::HERMITE;
    if (name == "cardinal")
        return InterpolationType::CARDINAL;
    if (name == "bspline")
        return InterpolationType::BSPLINE;
    return InterpolationType::LINEAR;
}

int AnimationManager::indexOfCoordinateValue(std::string member) const
{
    member = lowerCase(member);
    if (member == "x")
        return 0;
    if (member == "y")
        return 1;
    if (member == "z")
        return 2;
    if (member == "w" || member == "angle")
        return 3;
    return -1;
}

float AnimationManager::interpolateBezier(float y0, float y1, float t0, float t1, float t, Eigen::Vector2f,
                                          Eigen::Vector2f) const
{
    return interpolateLinear(y0, y1, t0, t1, t);
}

float AnimationManager::interpolateLinear(float y0, float y1, float t0, float t1, float t) const
{
    // Before the first key both keys are the same one, and the formula below would divide by zero.
    if (t1 - t0 == 0.0f)
        return y0;
    // From 10 at 1 s to 20 at 3 s, t = 1.5 gives 10 * 0.5 / 2 + 10 = 12.5.
    return (y1 - y0) * (t - t0) / (t1 - t0) + y0;
}

float AnimationManager::interpolateKey(InterpolationType kind, float y0, float y1, float t0, float t1, float t) const
{
    if (kind == InterpolationType::STEP)
        return y0;
    if (kind == InterpolationType::LINEAR)
        return interpolateLinear(y0, y1, t0, t1, t);
    return interpolateBezier(y0, y1, t0, t1, t, Eigen::Vector2f::Zero(), Eigen::Vector2f::Zero());
}

// ---------------------------------------------------------------- evaluation

void AnimationManager::invalidatePlan()
{
    plan.reset();
}

bool AnimationManager::planIsCurrent(const boost::shared_ptr<SceneManager>& scene)
{
    if (!plan || plan->clip != animation || plan->clipRevision != Animation::getRevision() ||
        plan->samplerRevision != Sampler::getRevision() || plan->treeRevision != Node::getTreeRevision())
        return false;
    // Which node a channel names depends on the tree's pre-order and ids;
    // every change of them below the root counts in the tree revision, so
    // only the root itself remains to compare. A root, once made, stays.
    if (!plan->root)
        return scene->getNodeArray().empty(); // no root: do not make one
    return scene->getRoot() == plan->root;
}

void AnimationManager::buildPlan(const std::vector<boost::shared_ptr<Node>>& nodes)
{
    plan.reset(new Plan());
    plan->clip = animation;
    // The revisions are read before the clip is walked: a change during the walk then leaves the
    // plan out of date, and the next evaluated tick rebuilds it.
    plan->clipRevision = Animation::getRevision();
    plan->samplerRevision = Sampler::getRevision();
    plan->treeRevision = Node::getTreeRevision();
    if (!nodes.empty())
        plan->root = nodes.front();
    const detail::NodeIndex index = detail::indexNodes(nodes);

    // Channels in evaluation order: a clip's children (depth first) before
    // its own channels.
    std::vector<boost::shared_ptr<Node>> slotNodes;
    std::unordered_map<const Node*, int> slotOf;
    std::vector<std::pair<boost::shared_ptr<Animation>, bool>> stack;
    stack.emplace_back(animation, false);
    while (!stack.empty()) {
        // Copied out of the entry, because pushing the children can move the stack's storage.
        const boost::shared_ptr<Animation> clip = stack.back().first;
        const bool childrenDone = stack.back().second;
        if (!childrenDone) {
            stack.back().second = true;
            const std::vector<boost::shared_ptr<Animation>> children = clip->getChildAnimations();
            // Pushed in reverse so that the first child ends on top. A clip with children A and B
            // yields the channels of A, then those of B, then its own.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (*it)
                    stack.emplace_back(*it, false);
            continue;
        }
        stack.pop_back();
        for (const Animation::Channel& source : clip->getChannelArray()) {
            Plan::Channel channel;
            std::string nodeId, sid, member;
            Animation::splitTarget(source.second, nodeId, sid, member);
            channel.coordinate = indexOfCoordinateValue(member);
            const boost::shared_ptr<Sampler>& sampler = source.first;
            if (sampler) {
                channel.input = sampler->getStreamBySemantic(Sampler::INPUT);
                channel.output = sampler->getStreamBySemantic(Sampler::OUTPUT);
                channel.interpolation = sampler->getStreamBySemantic(Sampler::INTERPOLATION);
            }
            const boost::shared_ptr<Node> node = detail::findNode(index, nodeId);
            if (node) {
                auto found = slotOf.find(node.get());
                if (found == slotOf.end()) {
                    found = slotOf.emplace(node.get(), static_cast<int>(slotNodes.size())).first;
                    slotNodes.push_back(node);
                }
                channel.slot = found->second;
                const boost::shared_ptr<ITransformation> element = detail::elementWithSid(node, sid);
                // A node that lacks the named element is driven as if by a matrix element. rotate
                // is set for the ROTATE kind alone, the one kind for which apply calls
                // applyRotate, which reads it.
                channel.kind = element ? element->getType() : ITransformation::MATRIX;
                if (channel.kind == ITransformation::ROTATE)
                    channel.rotate = boost::static_pointer_cast<TransformationRotate>(element);
            }
            plan->channels.push_back(channel);
        }
    }

    // The nodes are written in the order of a map keyed by the node.
    std::vector<int> order(slotNodes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return slotNodes[a] < slotNodes[b]; });
    // order maps a new index to the old one, position an old index to the new one. If nodes found
    // as N2, N0, N1 sort as N0, N1, N2, order is {1, 2, 0} and position {2, 0, 1}, so a channel
    // with slot 0 moves to slot 2.
    std::vector<int> position(order.size());
    plan->slots.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        position[order[i]] = static_cast<int>(i);
        Plan::Slot& slot = plan->slots[i];
        slot.node = slotNodes[order[i]];
        auto base = baseMatrices.find(slot.node);
        slot.base = base == baseMatrices.end() ? Eigen::Matrix4f::Identity() : base->second;
        slot.baseIsIdentity = slot.base == Eigen::Matrix4f::Identity();
    }
    for (Plan::Channel& channel : plan->channels)
        if (channel.slot >= 0)
            channel.slot = position[channel.slot];
}

namespace {

Eigen::Matrix4f readRows(const float* rows)
{
    Eigen::Matrix4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m(r, c) = rows[r * 4 + c];
    return m;
}

} // namespace

// The steps of a tick, inline so that the compiler can fold each into its
// one caller: a tick visits every channel of the clip, and a call per step
// there costs measurably.
inline void AnimationManager::Plan::KeyPair::decompose(const float* a, const float* b)
{
    // Both keys are split once into rotation, column lengths and translation, so a tick between
    // them only has to blend. rotation() removes the scale by a singular value decomposition,
    // which is costly to repeat for every channel on every tick.
    const float* raw[2] = {a, b};
    for (int k = 0; k < 2; ++k) {
        const Eigen::Matrix4f m = readRows(raw[k]);
        rotation[k] = Eigen::Quaternionf(Eigen::Affine3f(m).rotation());
        for (int c = 0; c < 3; ++c)
            lengths[k][c] = m.block<3, 1>(0, c).norm();
        translation[k] = m.block<3, 1>(0, 3);
    }
    finite = rotation[0].coeffs().allFinite() && rotation[1].coeffs().allFinite();
    dot = rotation[0].dot(rotation[1]);
    // Rounding can push |dot| just over 1, where acos gives NaN; slerp does not read theta or
    // sinTheta in that case.
    theta = std::acos(std::abs(dot));
    sinTheta = std::sin(theta);
    valid = true;
}

inline Eigen::Quaternionf AnimationManager::Plan::KeyPair::slerp(float s) const
{
    const float one = 1.0f - Eigen::NumTraits<float>::epsilon();
    float scale0, scale1;
    // Nearly equal rotations are blended linearly, as sinTheta would be close to zero. Otherwise,
    // with dot = 0 and s = 0.5, both factors are sin(45 degrees) / 1, about 0.707.
    if (std::abs(dot) >= one) {
        scale0 = 1.0f - s;
        scale1 = s;
    } else {
        scale0 = std::sin((1.0f - s) * theta) / sinTheta;
        scale1 = std::sin(s * theta) / sinTheta;
    }
    // q and -q are the same rotation; turning the sign takes the shorter way between the keys.
    if (dot < 0.0f)
        scale1 = -scale1;
    return Eigen::Quaternionf(scale0 * rotation[0].coeffs() + scale1 * rotation[1].coeffs());
}

// Drops what was derived from the streams once one of them has changed. The input must not be
// null, which keysAt has tested before the call.
inline void AnimationManager::Plan::Channel::followStreams(unsigned long keyEdits)
{
    const Stream* in = input.get();
    const Stream* out = output.get();
    const Stream* names = interpolation.get();
    bool changed = !stamped || keyRevision != keyEdits;
    // Joined with |= and not ||, so that each stamp is renewed even after a change was found; a
    // skipped one would report its change again on a later tick.
    changed |= inputStamp.renew(in->data.data(), in->data.size(), in->data.getGeneration());
    changed |= out ? outputStamp.renew(out->data.data(), out->data.size(), out->data.getGeneration()) : false;
    changed |= names ? namesStamp.renew(names->names.data(), names->names.size(), names->data.getGeneration())
                     : false;
    if (!changed)
        return;
    stamped = true;
    keyRevision = keyEdits;
    cursor.reset();
    kindKnown = false;
    keys.valid = false;
}

inline bool AnimationManager::Plan::Channel::keysAt(const AnimationManager& player, float t, unsigned long keyEdits,
                                                     Keys& out)
{
    if (slot < 0)
        return false;
    const Stream* in = input.get();
    if (!isTimeStream(in))
        return false;
    followStreams(keyEdits);
    const std::vector<float>& times = in->data;
    const std::size_t k1 = cursor.find(times.data(), times.size(), t);
    if (k1 == times.size())
        return false;
    // Before the first key both indices are 0, which holds that key's value; past the last key the
    // channel has already given up above. With keys at 1, 2 and 4 s, t = 2.5 gives k0 = 1 and k1 =
    // 2.
    const std::size_t k0 = k1 == 0 ? 0 : k1 - 1;

    const Stream* interpolations = interpolation.get();
    if (!output || !interpolations || k0 >= interpolations->names.size())
        return false;
    // The name at the earlier key rules the whole span. It is parsed again only when k0 changes or
    // the streams do.
    if (!kindKnown || kindKey != k0) {
        kindOfKey = player.getInterpolationType(interpolations->names[k0]);
        kindKey = k0;
        kindKnown = true;
    }
    // Keys merely points at the output values, and their number has not been compared with k1
    // here; the apply methods do that before they read them.
    out = Keys{k0, k1, times[k0], times[k1], t, kindOfKey, &output->data};
    return true;
}

inline void AnimationManager::Plan::Channel::apply(AnimationManager& player, Slot& target, const Keys& at)
{
    switch (kind) {
    case ITransformation::MATRIX:
        applyMatrix(player, target, at);
        break;
    case ITransformation::TRANSLATE:
    case ITransformation::SCALE:
        applyTranslateOrScale(player, target, at);
        break;
    case ITransformation::ROTATE:
        applyRotate(player, target, at);
        break;
    default:
        break;
    }
}

inline void AnimationManager::Plan::Channel::applyMatrix(const AnimationManager& player, Slot& target,
                                                          const Keys& at)
{
    const std::vector<float>& values = *at.values;
    // k1 is never below k0, so this covers both keys: k1 = 2 needs 48 floats.
    if (values.size() < (at.k1 + 1) * 16)
        return;
    const float* a = values.data() + at.k0 * 16;
    const float* b = values.data() + at.k1 * 16;
    // The channel matrix goes straight into M0 while M0 is the identity.
    Eigen::Matrix4f product;
    Eigen::Matrix4f& c = target.m0IsIdentity ? target.m0 : product;
    if (at.kind == InterpolationType::STEP) {
        c = readRows(a);
        target.unitColumns = false; // a key as stored keeps its scale
    } else {
        float s = at.t1 == at.t0 ? 0.0f : (at.t - at.t0) / (at.t1 - at.t0);
        // The last hundredth of a span snaps to the later key: between 1 s and 3 s, t = 2.99 gives
        // 0.995 and so 1.
        if (s > 0.99f)
            s = 1.0f;
        // The decomposition is kept while t stays between the same two keys; followStreams clears
        // valid when the values may have changed.
        if (!keys.valid || keys.k0 != at.k0 || keys.k1 != at.k1) {
            keys.decompose(a, b);
            keys.k0 = at.k0;
            keys.k1 = at.k1;
        }
        // A blend of finite rotations by a finite factor is finite.
        if (!keys.finite || !std::isfinite(s))
            target.unitColumns = false;
        const Eigen::Matrix3f rotation = keys.slerp(s).toRotationMatrix();
        for (int col = 0; col < 3; ++col)
            for (int r = 0; r < 3; ++r)
                c(r, col) = rotation(r, col);
        for (int r = 0; r < 3; ++r)
            c(r, 3) = player.lerp(keys.translation[0][r], keys.translation[1][r], s);
        c.row(3) << 0.0f, 0.0f, 0.0f, 1.0f;
        // c holds only rotation and translation in this branch, so the blended scale goes to the
        // slot apart from it.
        for (int i = 0; i < 3; ++i)
            target.setScale(i, player.lerp(keys.lengths[0][i], keys.lengths[1][i], s));
    }
    // The flag may change only here: until now it has to say the same as when c was bound. Later
    // channels multiply from the right.
    if (target.m0IsIdentity)
        target.m0IsIdentity = false;
    else
        target.m0 = target.m0 * product;
}

inline void AnimationManager::Plan::Channel::applyTranslateOrScale(AnimationManager& player, Slot& target,
                                                             const Keys& at) const
{
    const std::vector<float>& values = *at.values;
    const bool translate = kind == ITransformation::TRANSLATE;
    // These are neutral values, so the components a channel does not name change nothing: 5 for
    // "x" gives (5, 0, 0) as a translation and (5, 1, 1) as a scale.
    Eigen::Vector3f v = translate ? Eigen::Vector3f::Zero() : Eigen::Vector3f::Ones();
    if (coordinate < 0) {
        if (output->stride != 3)
            player.warn("[WARN] No valid target...");
    } else if (output->stride != 1) {
        player.warn("[WARN] No valid target...");
    } else {
        if (values.size() <= at.k1)
            return;
        const float value = player.interpolateKey(at.kind, values[at.k0], values[at.k1], at.t0, at.t1, at.t);
        if (coordinate < 3)
            v[coordinate] = value;
    }
    if (translate) {
        Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
        m.block<3, 1>(0, 3) = v;
        target.multiplyM0(m);
    } else {
        Eigen::Matrix4f m = Eigen::Matrix4f::Identity();
        m.diagonal().head<3>() = v;
        // The scale stays apart from M0 and M1, the only slot products that writePlacements puts
        // into the matrix.
        target.multiplyM2(m);
    }
}

inline void AnimationManager::Plan::Channel::applyRotate(AnimationManager& player, Slot& target, const Keys& at)
{
    const std::vector<float>& values = *at.values;
    Eigen::Matrix4f r = Eigen::Matrix4f::Identity();
    if (coordinate < 0) {
        if (output->stride != 4)
            player.warn("[WARN] Animating Translation with no valid target...");
    } else if (output->stride != 1) {
        player.warn("[WARN] Animating Translation with no valid target...");
    } else {
        if (values.size() <= at.k1)
            return;
        const float value = player.interpolateKey(at.kind, values[at.k0], values[at.k1], at.t0, at.t1, at.t);
        // Key values are degrees: 0 at 1 s and 90 at 3 s give 22.5 degrees at t = 1.5. The axis is
        // the element's own, read on each tick.
        const float angle = coordinate == 3 ? core::utils::degreesToRadians(value) : 0.0f;
        r.topLeftCorner<3, 3>() = rotationAbout(toEigen(rotate->getRotationAxis()), angle);
        // A key value or an axis that is not finite spoils the matrix, so the slot may no longer
        // claim columns of unit length.
        if (!allFinite(r.topLeftCorner<3, 3>()))
            target.unitColumns = false;
    }
    // Later rotations multiply from the left, the reverse of M0: channels A then B give B * A.
    target.m1 = target.m1IsIdentity ? r : Eigen::Matrix4f(r * target.m1);
    target.m1IsIdentity = false;
}

void AnimationManager::Plan::evaluate(AnimationManager& player, float t, unsigned long keyEdits)
{
    // The new number lets startTick tell a slot's first use in this tick from later ones, so that
    // the channels of a node build on each other and not on the last tick.
    ++tick;
    Keys at;
    const std::size_t count = channels.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The streams and the slot of a channel are apart from the plan in
        // memory: ask for those of a later channel while this one computes.
        if (i + kAhead < count)
            channels[i + kAhead].prefetch(slots);
        Channel& channel = channels[i];
        if (channel.keysAt(player, t, keyEdits, at)) {
            Slot& slot = slots[channel.slot];
            slot.startTick(tick);
            channel.apply(player, slot, at);
        }
    }
}

void AnimationManager::Plan::writePlacements(const boost::shared_ptr<SceneManager>& scene)
{
    // Looked up once for the tick; each node checks it is still the one its
    // own look-up would find.
    detail::TransformationEvents events(scene->getEventManager());
    const Eigen::Matrix4f identity = Eigen::Matrix4f::Identity();
    Eigen::Matrix4f product;
    const std::size_t count = slots.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            slots[i + kAhead].node->prefetch();
        Slot& slot = slots[i];
        // A slot none of whose channels had keys at this time has not been started yet in this
        // tick; it is written like the others.
        slot.startTick(tick);
        // The common node has one matrix channel: its M0 is written as it is.
        const Eigen::Matrix4f* local = &product;
        if (slot.m1IsIdentity)
            local = slot.m0IsIdentity ? &identity : &slot.m0;
        else if (slot.m0IsIdentity)
            local = &slot.m1;
        else
            product = slot.m0 * slot.m1;
        if (!slot.baseIsIdentity) {
            // local may point at product, so the new matrix is formed apart before product is
            // overwritten.
            const Eigen::Matrix4f placed = slot.base * *local;
            product = placed;
            local = &product;
        }
        // The matrix is base * M0 * M1 without the factors that are the identity. Unit columns are
        // promised only when there is no base, whose columns are not examined here.
        slot.node->writeAnimatedPlacement(*local, slot.scaleFactors(), slot.baseIsIdentity && slot.unitColumns, scene,
                                          events);
    }
}

void AnimationManager::playAnimation(const boost::shared_ptr<SceneManager>& scene, float t)
{
    if (!planIsCurrent(scene))
        buildPlan(scene->getNodeArray());
    // The key revision is read once, so all channels of a tick compare with the same number.
    plan->evaluate(*this, t, Animation::getKeyRevision());
    plan->writePlacements(scene);
}

} // namespace scene
} // namespace velmaris
