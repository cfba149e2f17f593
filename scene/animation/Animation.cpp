/*
 * Builds and edits keyframe clips: a tree of animations whose channels pair a sampler with a
 * target path. insertKeyFrame goes through getChannel, which finds or creates one child clip per
 * node and element, and then writes one key into the sampler's parallel streams. A key is the same
 * index in the time, output, interpolation and tangent streams, so inserting and removing touch
 * all of them together, and only after keysAligned has confirmed that they agree. Duration,
 * removal and validity are worked out recursively over the children.
 */
#include "scene/animation/Animation.h"

#include <algorithm>
#include <cmath>

#include "scene/transform/ITransformation.h"
#include "scene/Node.h"
#include "scene/animation/Sampler.h"
#include "scene/geometry/Stream.h"
#include "scene/transform/TransformationMatrix.h"

namespace velmaris {
namespace scene {

// Static, so one pair of counters serves all clips, and atomic, so they can be read and raised
// from several threads without a lock.
std::atomic<unsigned long> Animation::revision{0};
std::atomic<unsigned long> Animation::keyRevision{0};

namespace {

// Exactly one parameter named TIME is required; getDuration and insertTransformations skip
// channels whose input is anything else.
bool isTimeStream(const boost::shared_ptr<Stream>& input)
{
    return input && input->params.size() == 1 && input->params.front().first == "TIME";
}

bool isMatrixElement(const boost::shared_ptr<ITransformation>& element)
{
    return element && element->getType() == ITransformation::MATRIX;
}

// A tangent stream, when present, holds stride floats per key.
bool tangentFits(const boost::shared_ptr<Stream>& tangent, std::size_t keys)
{
    // The sign is tested before the cast, since a negative stride would turn into a huge unsigned
    // number.
    return !tangent || (tangent->stride >= 0 && tangent->data.size() == keys * std::size_t(tangent->stride));
}

// Whether every stream of the channel holds the same number of keys: only
// then does a key index address the same key in all of them.
bool keysAligned(const boost::shared_ptr<Stream>& input, const boost::shared_ptr<Stream>& output,
                 const boost::shared_ptr<Stream>& interpolation, const boost::shared_ptr<Stream>& inTangent,
                 const boost::shared_ptr<Stream>& outTangent)
{
    if (!input || !output || !interpolation || output->stride <= 0)
        return false;
    // The time stream sets the number of keys, one float each. Three keys with an output stride of
    // 16 need 48 output floats and 3 interpolation names.
    const std::size_t keys = input->data.size();
    return output->data.size() == keys * std::size_t(output->stride) && interpolation->names.size() == keys &&
           tangentFits(inTangent, keys) && tangentFits(outTangent, keys);
}

// The count is kept apart from the stored values and can disagree with them, so it stops at 0
// instead of going negative.
void lowerCount(const boost::shared_ptr<Stream>& stream)
{
    if (stream->count > 0)
        --stream->count;
}

// Works only on a stream that passed keysAligned with an index below the key count. Index 2 with
// stride 16 erases floats 32 to 47.
void eraseTuple(const boost::shared_ptr<Stream>& stream, std::size_t index)
{
    const std::size_t stride = std::size_t(stream->stride);
    stream->data.erase(stream->data.begin() + index * stride, stream->data.begin() + (index + 1) * stride);
    lowerCount(stream);
}

// An index equal to the key count appends. With a stride of 0 no floats are added and only the
// count rises.
void insertZeros(const boost::shared_ptr<Stream>& stream, std::size_t index)
{
    const std::size_t stride = std::size_t(stream->stride);
    stream->data.insert(stream->data.begin() + index * stride, stride, 0.0f);
    ++stream->count;
}

boost::shared_ptr<Stream> newStream(const std::string& streamName, int stride, const std::string& param,
                                    const std::string& type)
{
    // The single parameter pushed below is what lets isTimeStream recognise a new input stream.
    boost::shared_ptr<Stream> stream(new Stream(streamName, stride, false));
    stream->count = 0;
    stream->params.push_back(std::make_pair(param, type));
    return stream;
}

} // namespace

Animation::Animation(std::string id, std::string name) : id(std::move(id)), name(std::move(name)), timeRange(0) {}

Animation::~Animation() = default;

// A shallow copy: both clips then share streams, samplers and children, so a key inserted through
// one shows up in the other. Self-assignment does not report a change.
Animation& Animation::operator=(const Animation& other)
{
    if (this != &other) {
        id = other.id;
        name = other.name;
        streams = other.streams;
        samplers = other.samplers;
        channels = other.channels;
        children = other.children;
        timeRange = other.timeRange;
        targetNodeId = other.targetNodeId;
        targetSid = other.targetSid;
        targetNode = other.targetNode;
        changed();
    }
    return *this;
}

void Animation::setStreams(std::vector<boost::shared_ptr<Stream>> list)
{
    streams = std::move(list);
}

void Animation::setSamplers(std::vector<boost::shared_ptr<Sampler>> list)
{
    samplers = std::move(list);
}

void Animation::addChannel(boost::shared_ptr<Sampler> sampler, std::string target)
{
    channels.push_back(Channel(std::move(sampler), std::move(target)));
    changed();
}

// A null child, the clip itself, or a child whose tree contains this clip is ignored without
// notice. Other duplicates are accepted, so adding a child twice lists it twice.
void Animation::addAnimation(boost::shared_ptr<Animation> child)
{
    if (!child)
        return;
    // Every walk of the clip tree would otherwise recurse without end, and
    // the clips would keep each other alive.
    std::vector<const Animation*> pending{child.get()};
    // Searches the child's whole tree with an explicit stack, so the search itself does not
    // recurse however deep the tree is.
    while (!pending.empty()) {
        const Animation* clip = pending.back();
        pending.pop_back();
        if (clip == this)
            return;
        for (const boost::shared_ptr<Animation>& grandChild : clip->children)
            if (grandChild)
                pending.push_back(grandChild.get());
    }
    children.push_back(std::move(child));
    changed();
}

boost::shared_ptr<Sampler> Animation::getSamplerById(const std::string& samplerId) const
{
    for (const boost::shared_ptr<Sampler>& sampler : samplers)
        if (sampler && sampler->getId() == samplerId)
            return sampler;
    return boost::shared_ptr<Sampler>();
}

boost::shared_ptr<Stream> Animation::getStreamById(const std::string& streamName) const
{
    for (const boost::shared_ptr<Stream>& stream : streams)
        if (stream && stream->name == streamName)
            return stream;
    return boost::shared_ptr<Stream>();
}

// "arm/turn.ANGLE" gives "arm", "turn" and "ANGLE"; "arm/turn" leaves the member empty; "arm"
// fills only the node ID. The outputs must not be the same string as `target`, which is read again
// after nodeId is written.
void Animation::splitTarget(const std::string& target, std::string& nodeId, std::string& sid, std::string& member)
{
    const std::string::size_type slash = target.find('/');
    if (slash == std::string::npos) {
        nodeId = target;
        sid.clear();
        member.clear();
        return;
    }
    nodeId = target.substr(0, slash);
    // The search starts after the slash, so a dot in the node ID is kept: "arm.L/turn" gives
    // "arm.L" and "turn".
    const std::string::size_type dot = target.find('.', slash + 1);
    if (dot == std::string::npos) {
        sid = target.substr(slash + 1);
        member.clear();
    } else {
        sid = target.substr(slash + 1, dot - slash - 1);
        member = target.substr(dot + 1);
    }
}

// Finds the child clip for this node and element, or creates one with empty streams, and returns
// its sampler. The node is matched by the nodeId argument; the node part of `target` is split off
// and not used.
boost::shared_ptr<Sampler> Animation::getChannel(const std::string& nodeId, const std::string& target,
                                                 boost::shared_ptr<ITransformation> element)
{
    std::string pathNode, sid, member;
    splitTarget(target, pathNode, sid, member);
    // The member is joined on again, so "turn.X" and "turn.Y" get separate child clips.
    if (!member.empty())
        sid += "." + member;

    // Children are dereferenced unchecked because addAnimation refuses null ones. A child without
    // channels has no sampler to return and is passed over.
    for (const boost::shared_ptr<Animation>& child : children)
        if (child->targetNodeId == nodeId && child->targetSid == sid && !child->channels.empty())
            return child->channels.front().first;

    // A matrix element stores 16 floats per key. Anything else, a null element included, stores
    // one float under the member's name.
    const bool matrix = isMatrixElement(element);
    boost::shared_ptr<Animation> child(new Animation(nodeId + "-node-" + sid, ""));
    boost::shared_ptr<Sampler> sampler(new Sampler(nodeId + "-sampler"));
    const std::string streamBase = nodeId + "-node_" + sid;
    boost::shared_ptr<Stream> input = newStream(streamBase + "-input", 1, "TIME", "float");
    sampler->addInput("INPUT", input);
    boost::shared_ptr<Stream> output = matrix ? newStream(streamBase + "-output", 16, "TRANSFORM", "float4x4")
                                              : newStream(streamBase + "-output", 1, member, "float");
    sampler->addInput("OUTPUT", output);
    boost::shared_ptr<Stream> interpolations =
        newStream(streamBase + "-interpolations", 1, "INTERPOLATION", "Name");
    sampler->addInput("INTERPOLATION", interpolations);

    // The child is complete before it joins the tree. Being new, it has no children of its own, so
    // addAnimation cannot refuse it as a cycle.
    child->setSamplers(std::vector<boost::shared_ptr<Sampler>>(1, sampler));
    child->setStreams(std::vector<boost::shared_ptr<Stream>>{input, output, interpolations});
    child->addChannel(sampler, target);
    child->targetNodeId = nodeId;
    child->targetSid = sid;
    addAnimation(child);
    return sampler;
}

void Animation::insertKeyFrame(boost::shared_ptr<Node> node, float t)
{
    if (!node)
        return;
    // A node without transformations gets a matrix element first, as only matrix elements receive
    // keys below. Its sid becomes part of the channel's target path.
    if (node->getOriginalTransformations().empty()) {
        boost::shared_ptr<ITransformation> matrix(new TransformationMatrix());
        matrix->setSid("transform");
        node->addTransformation(matrix);
    }
    for (const boost::shared_ptr<ITransformation>& element : node->getOriginalTransformations())
        if (isMatrixElement(element))
            insertTransformations(node, element, t);
}

// Stores the node's current local transformation as a key at time t. All checks come before the
// first write, so a refused channel keeps its keys unchanged, though getChannel may already have
// created an empty one.
void Animation::insertTransformations(boost::shared_ptr<Node> node, boost::shared_ptr<ITransformation> element,
                                      float t)
{
    if (!node || !element)
        return;
    const std::string nodeId = node->getID();
    boost::shared_ptr<Sampler> sampler = getChannel(nodeId, nodeId + "/" + element->getSid(), element);
    if (!sampler)
        return;
    boost::shared_ptr<Stream> input = sampler->getStreamBySemantic(Sampler::INPUT);
    boost::shared_ptr<Stream> output = sampler->getStreamBySemantic(Sampler::OUTPUT);
    boost::shared_ptr<Stream> interpolation = sampler->getStreamBySemantic(Sampler::INTERPOLATION);
    boost::shared_ptr<Stream> inTangent = sampler->getStreamBySemantic(Sampler::IN_TANGENT);
    boost::shared_ptr<Stream> outTangent = sampler->getStreamBySemantic(Sampler::OUT_TANGENT);
    if (!isTimeStream(input))
        return;
    // The key value is a whole matrix: a channel that keeps anything else per
    // key, or whose streams disagree on the keys, is not written.
    if (!keysAligned(input, output, interpolation, inTangent, outTangent) || output->stride != 16)
        return;

    // Ends one past the last key earlier than t, which keeps sorted times sorted. For times 0, 1,
    // 2 and t = 1.5 the index is 2. A key at exactly t is not replaced: for t = 1 the index is 1
    // and the new key goes in front of the old one.
    std::size_t index = 0;
    for (std::size_t k = 0; k < input->data.size(); ++k)
        if (input->data[k] < t)
            index = k + 1;

    const Eigen::Matrix4f& local = node->getTransformations();
    // Written out row by row, because Eigen stores a Matrix4f by columns unless told otherwise and
    // copying its memory would transpose the key. The x translation, local(0, 3), lands in
    // rows[3].
    float rows[16];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            rows[r * 4 + c] = local(r, c);
    output->data.insert(output->data.begin() + index * 16, rows, rows + 16);
    ++output->count;
    input->data.insert(input->data.begin() + index, t);
    ++input->count;
    interpolation->names.insert(interpolation->names.begin() + index, std::string("LINEAR"));
    ++interpolation->count;
    // Tangents get a zero tuple even though the key is linear; without it keysAligned would refuse
    // the channel at the next edit.
    if (inTangent)
        insertZeros(inTangent, index);
    if (outTangent)
        insertZeros(outTangent, index);
    keysChanged();
}

// Children are handled first, each with its own channels. At most one key is removed per channel
// and call, and the channel stays even when its last key goes.
void Animation::removeKeyFrame(float t)
{
    for (const boost::shared_ptr<Animation>& child : children)
        child->removeKeyFrame(t);

    for (const Channel& channel : channels) {
        const boost::shared_ptr<Sampler>& sampler = channel.first;
        if (!sampler)
            break;
        boost::shared_ptr<Stream> input = sampler->getStreamBySemantic(Sampler::INPUT);
        if (!input || input->data.empty())
            break;
        bool found = false;
        std::size_t index = 0;
        for (std::size_t k = 0; k < input->data.size(); ++k) {
            const float difference = t - input->data[k];
            // Times match within 0.005 because floats seldom compare equal. The last match wins:
            // for t = 1 with keys at 0.998 and 1.004, the one at 1.004 is removed.
            if (std::fabs(difference) < 0.005) {
                index = k;
                found = true;
            }
        }
        if (!found)
            break;

        boost::shared_ptr<Stream> output = sampler->getStreamBySemantic(Sampler::OUTPUT);
        boost::shared_ptr<Stream> interpolation = sampler->getStreamBySemantic(Sampler::INTERPOLATION);
        boost::shared_ptr<Stream> inTangent = sampler->getStreamBySemantic(Sampler::IN_TANGENT);
        boost::shared_ptr<Stream> outTangent = sampler->getStreamBySemantic(Sampler::OUT_TANGENT);
        // Erasing from streams that disagree on the keys would pull them
        // further apart (or past their end): such a channel is left alone.
        if (!keysAligned(input, output, interpolation, inTangent, outTangent))
            continue;

        input->data.erase(input->data.begin() + index);
        lowerCount(input);
        interpolation->names.erase(interpolation->names.begin() + index);
        lowerCount(interpolation);
        if (inTangent)
            eraseTuple(inTangent, index);
        if (outTangent)
            eraseTuple(outTangent, index);
        eraseTuple(output, index);
        keysChanged();
    }
}

// The longest channel in the clip and its children, in milliseconds, or 0 without usable keys. It
// takes the last key as the latest, so times must be in ascending order.
boost::posix_time::time_duration Animation::getDuration() const
{
    long long d = 0;
    for (const Channel& channel : channels) {
        if (!channel.first)
            continue;
        boost::shared_ptr<Stream> input = channel.first->getStreamBySemantic(Sampler::INPUT);
        // The count is signed; values of 0 or less must go before the casts below, where count - 1
        // serves as an index.
        if (!isTimeStream(input) || input->count <= 0)
            continue;
        // A count past the stored times names no key.
        if (std::size_t(input->count) > input->data.size())
            continue;
        const double key = input->data[std::size_t(input->count) - 1];
        // Fractions of a millisecond are cut off: a last key at 2.5 gives 2500, one at 0.0625
        // gives 62.
        const long long candidate = static_cast<long long>(key * 1000.0);
        d = std::max(d, candidate);
    }
    for (const boost::shared_ptr<Animation>& child : children)
        d = std::max(d, static_cast<long long>(child->getDuration().total_milliseconds()));
    return boost::posix_time::milliseconds(d);
}

bool Animation::isValid() const
{
    bool valid = true;
    for (const boost::shared_ptr<Animation>& child : children)
        if (!child->isValid())
            valid = false;
    // Without a target node there are no elements to test, so the children alone decide.
    if (!targetNode)
        return valid;

    int rotations = 0;
    bool matrix = false;
    for (const boost::shared_ptr<ITransformation>& element : targetNode->getOriginalTransformations()) {
        if (!element)
            continue;
        switch (element->getType()) {
        case ITransformation::TRANSLATE:
        case ITransformation::SCALE:
            valid = false;
            break;
        case ITransformation::ROTATE:
            // The first rotation is accepted and the second makes the clip invalid.
            if (++rotations >= 2)
                valid = false;
            break;
        case ITransformation::MATRIX:
            matrix = true;
            break;
        default:
            break;
        }
    }
    // A matrix element settles the result as true, whatever other elements the node holds. Without
    // one, a translation, a scale or a second rotation gives false.
    return matrix ? true : valid;
}

} // namespace scene
} // namespace velmaris
