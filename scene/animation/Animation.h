#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/shared_ptr.hpp>

#include "scene/Export.h"

namespace velmaris {
namespace scene {

class ITransformation;
class Node;
class Sampler;
class Stream;

// A key-frame clip: channels that bind a sampler to a target path
// (node id "/" element sid, optionally "." and a member), the streams the
// samplers use, and child clips.
//
// Keys are stored key for key in a channel's sampler streams: INPUT holds the
// times in seconds, OUTPUT the values (16 floats row by row for a matrix),
// INTERPOLATION one name per key, and the optional tangents.
class VELMARIS_SCENE_API Animation {
public:
    typedef std::pair<boost::shared_ptr<Sampler>, std::string> Channel;

    Animation(std::string id, std::string name);
    Animation(const Animation& other) = default;
    Animation& operator=(const Animation& other);
    virtual ~Animation();

    std::string getID() const { return id; }
    std::string getName() const { return name; }
    void setName(std::string newName) { name = std::move(newName); }

    std::vector<boost::shared_ptr<Stream>> getStreams() const { return streams; }
    void setStreams(std::vector<boost::shared_ptr<Stream>> list);
    const std::vector<boost::shared_ptr<Sampler>>& getSamplers() const { return samplers; }
    void setSamplers(std::vector<boost::shared_ptr<Sampler>> list);
    std::vector<Channel> getChannelArray() const { return channels; }
    void addChannel(boost::shared_ptr<Sampler> sampler, std::string target);
    std::vector<boost::shared_ptr<Animation>> getChildAnimations() const { return children; }
    // An empty child is ignored, and so is one that would make the clip tree
    // a cycle (this clip itself, or a clip that holds it).
    void addAnimation(boost::shared_ptr<Animation> child);

    // First match, or empty.
    boost::shared_ptr<Sampler> getSamplerById(const std::string& samplerId) const;
    boost::shared_ptr<Stream> getStreamById(const std::string& streamName) const;

    // Length chosen in the editor, in milliseconds; 0 when not set.
    int getTimeRange() const { return timeRange; }
    void setTimeRange(int milliseconds) { timeRange = milliseconds; }

    // The node whose elements isValid checks; set by a loader.
    void setTargetNode(boost::shared_ptr<Node> node) { targetNode = std::move(node); }

    // The sampler of the child clip that animates the element named by the
    // target path, creating the clip, its sampler and its three streams on
    // first use.
    boost::shared_ptr<Sampler> getChannel(const std::string& nodeId, const std::string& target,
                                          boost::shared_ptr<ITransformation> element);

    // Keys the node's local matrix into each of its matrix elements at t
    // seconds; a node without elements first gets a "transform" matrix.
    void insertKeyFrame(boost::shared_ptr<Node> node, float t);
    // Inserts one key (the node's whole local matrix) before the first key
    // at or after t. A channel whose streams do not hold the same number of
    // keys is left unchanged.
    void insertTransformations(boost::shared_ptr<Node> node, boost::shared_ptr<ITransformation> element, float t);
    // Removes the key within 0.005 s of t from the channels of this tree.
    void removeKeyFrame(float t);
    // The time of the latest key of the tree, truncated to whole milliseconds.
    boost::posix_time::time_duration getDuration() const;
    // Whether the editor can key this clip.
    bool isValid() const;

    // Splits a target path into node id, element sid and member. The sid and
    // the member are split at the first "." after the "/", so node ids with
    // dots ("Bone.001") stay whole; without a "/" the path is all node id.
    static void splitTarget(const std::string& target, std::string& nodeId, std::string& sid, std::string& member);

private:
    friend class AnimationManager;
    // Counts changes of the channels and children of every clip, so the
    // player knows when what it prepared from them is out of date.
    static unsigned long getRevision() { return revision.load(std::memory_order_acquire); }
    static void changed() { revision.fetch_add(1, std::memory_order_acq_rel); }
    // Counts keys inserted into or removed from the streams of any clip: an
    // edit that may leave a stream's length and buffer as they were (a key
    // removed, then one inserted).
    static unsigned long getKeyRevision() { return keyRevision.load(std::memory_order_acquire); }
    static void keysChanged() { keyRevision.fetch_add(1, std::memory_order_acq_rel); }

    std::string id;
    std::string name;
    std::vector<boost::shared_ptr<Stream>> streams;
    std::vector<boost::shared_ptr<Sampler>> samplers;
    std::vector<Channel> channels;
    std::vector<boost::shared_ptr<Animation>> children;
    int timeRange;
    std::string targetNodeId;
    std::string targetSid;
    boost::shared_ptr<Node> targetNode;
    static std::atomic<unsigned long> revision;
    static std::atomic<unsigned long> keyRevision;
};

} // namespace scene
} // namespace velmaris
