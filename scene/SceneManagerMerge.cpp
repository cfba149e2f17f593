// Merging another scene into this one, morphing toward it, and replacing
// joints and shared streams: the operations between two scenes.
#include "scene/SceneManager.h"

#include <cmath>

#include <Eigen/LU>

#include "scene/Events.h"
#include "scene/InstanceGeometry.h"
#include "scene/Node.h"
#include "scene/geometry/Controller.h"
#include "scene/geometry/Mesh.h"
#include "scene/geometry/Skin.h"
#include "scene/geometry/Stream.h"
#include "scene/geometry/StreamMapping.h"

namespace velmaris {
namespace scene {

using core::event::Event;
using core::event::EventData;
using core::event::EventType;

// ---------------------------------------------------------------- scene merge
// (merging, morphing and joint replacement)

namespace {
// Appends suffix() to id until taken(id) is false.
template <typename Taken, typename Suffix>
std::string freeIdentifier(std::string id, Taken taken, Suffix suffix)
{
    // The suffix goes on before the first test, so even a free identifier comes back changed;
    // callers therefore come here after they have found a clash. The loop ends because each round
    // appends more text, until the name is one that taken() does not know.
    do {
        id += suffix();
    } while (taken(id));
    return id;
}

// Empty pointers in the list are skipped, so a library with gaps can be passed as it is. It needs
// a getID() on the entries; materials are identified by getMaterialID(), which is why the material
// merge has its own search.
template <typename T>
bool holdsID(const std::vector<boost::shared_ptr<T>>& list, const std::string& id)
{
    for (const boost::shared_ptr<T>& entry : list)
        if (entry && entry->getID() == id)
            return true;
    return false;
}

// The result can be given another identifier, effect or texture value while the source material
// stays unchanged. mergeMaterialLibrary relies on this for all three.
boost::shared_ptr<Material> copyMaterial(const Material& material)
{
    boost::shared_ptr<Material> copy(new Material(material));
    // Own parameter objects: re-pointing a texture here must not reach back
    // into the scene the material came from.
    std::vector<boost::shared_ptr<MaterialParameter>> parameters;
    for (const boost::shared_ptr<MaterialParameter>& parameter : material.getMaterialParameters())
        parameters.push_back(boost::shared_ptr<MaterialParameter>(new MaterialParameter(*parameter)));
    copy->setMaterialParameters(std::move(parameters));
    return copy;
}
} // namespace

// Returns old identifier to new identifier for the renamed images. An identifier missing from the
// map kept its name or was dropped, and in both cases references to it still resolve here.
// mergeMaterialLibrary uses the map to re-point texture parameters.
std::map<std::string, std::string> SceneManager::mergeImageLibrary(std::vector<boost::shared_ptr<Image>> library,
                                                                   bool dropRepeated)
{
    std::map<std::string, std::string> renamed;
    std::vector<boost::shared_ptr<Image>> additions;
    // A new name must be free in this scene, among the additions so far, and also in the incoming
    // library, whose later entries have yet to claim their names. If the library holds "a" and
    // "a__renamed__" and "a" clashes, the first try is refused and the result is
    // "a__renamed____renamed__".
    auto taken = [&](const std::string& id) {
        return getImageByID(id) || holdsID(library, id) || holdsID(additions, id);
    };
    for (const boost::shared_ptr<Image>& image : library) {
        if (!image)
            continue;
        const std::string& id = image->getID();
        if (!getImageByID(id)) {
            // A fresh Image is built from the three values, so the two scenes do not share the
            // object.
            additions.push_back(boost::shared_ptr<Image>(new Image(id, image->getFilename(), image->getName())));
        } else if (dropRepeated) {
            logger << "[INFO] Found repeated Image ID with same filename. Discarded.";
        } else {
            const std::string newID = freeIdentifier(id, taken, [] { return "__renamed__"; });
            additions.push_back(boost::shared_ptr<Image>(new Image(newID, image->getFilename(), image->getName())));
            // Recorded under the incoming identifier, since that is what the incoming materials
            // still refer to.
            renamed[id] = newID;
            logger << "[INFO] Found repeated Image ID. Renamed " + id + " to " + newID;
        }
    }
    // Appended after the loop, so that the clash test above compares with the images this scene
    // had before the merge, not with ones that just arrived.
    for (const boost::shared_ptr<Image>& image : additions) {
        images.push_back(image);
        addID(image->getID());
    }
    logger << "[INFO] Added " + std::to_string(additions.size()) + " new images.";
    return renamed;
}

// Effects have no drop flag: the filename decides. The same identifier and filename counts as the
// same effect and is dropped, while the same identifier with another filename is renamed. The
// returned map works as for images and is applied to the materials' effect identifiers.
std::map<std::string, std::string> SceneManager::mergeEffectLibrary(std::vector<boost::shared_ptr<Effect>> library)
{
    std::map<std::string, std::string> renamed;
    std::vector<boost::shared_ptr<Effect>> additions;
    auto taken = [&](const std::string& id) {
        return getEffectByID(id) || holdsID(library, id) || holdsID(additions, id);
    };
    // Unlike the fixed image suffix, this asks generateID() again on each attempt, so a retry
    // appends a newly generated part.
    auto suffix = [this] { return "__renamed_" + generateID() + "__"; };
    for (const boost::shared_ptr<Effect>& effect : library) {
        if (!effect)
            continue;
        const std::string& id = effect->getID();
        boost::shared_ptr<Effect> existing = getEffectByID(id);
        if (!existing) {
            additions.push_back(boost::shared_ptr<Effect>(new Effect(id, effect->getFilename(), effect->getName())));
        } else if (existing->getFilename() != effect->getFilename()) {
            const std::string newID = freeIdentifier(existing->getID(), taken, suffix);
            additions.push_back(
                boost::shared_ptr<Effect>(new Effect(newID, effect->getFilename(), effect->getName())));
            renamed[id] = newID;
            logger << "[INFO] Found repeated Effect ID. Renamed " + id + " to " + newID;
        } else {
            logger << "[INFO] Found repeated Effect ID with same filename. Discarded.";
        }
    }
    // As with images, the lists and the identifier registry are updated once the decisions are
    // made.
    for (const boost::shared_ptr<Effect>& effect : additions) {
        effects.push_back(effect);
        addID(effect->getID());
    }
    logger << "[INFO] Added " + std::to_string(additions.size()) + " new effects.";
    return renamed;
}

// Needs the maps from the effect and image merges, so both must have run first. The returned map
// lists renamed materials and is used by mergeSceneGraph to bind instances to the right material.
std::map<std::string, std::string> SceneManager::mergeMaterialLibrary(
    std::vector<boost::shared_ptr<Material>> library, std::map<std::string, std::string> effectMap,
    std::map<std::string, std::string> imageMap, bool dropRepeated)
{
    std::map<std::string, std::string> renamed;
    std::vector<boost::shared_ptr<Material>> additions;
    auto listed = [](const std::vector<boost::shared_ptr<Material>>& list, const std::string& id) {
        for (const boost::shared_ptr<Material>& material : list)
            if (material && material->getMaterialID() == id)
                return true;
        return false;
    };
    auto taken = [&](const std::string& id) {
        return getMaterialWithID(id) || listed(library, id) || listed(additions, id);
    };
    auto suffix = [this] { return "__renamed_" + generateID() + "__"; };
    for (const boost::shared_ptr<Material>& material : library) {
        if (!material)
            continue;
        // The identifier is held by value here, and the effect identifier is a working copy that
        // may be rewritten just below; the incoming material itself is not modified.
        const std::string id = material->getMaterialID();
        std::string effectID = material->getEffectID();
        // The effect is translated before the comparison below. Suppose the incoming effect "fx"
        // was renamed to "fx__renamed_7__": an incoming material using "fx" then no longer equals
        // a local one using "fx", and it is renamed instead of dropped, because the two really
        // draw with different effects.
        auto effect = effectMap.find(effectID);
        if (effect != effectMap.end())
            effectID = effect->second;

        boost::shared_ptr<Material> existing = getMaterialWithID(id);
        if (!existing) {
            boost::shared_ptr<Material> copy = copyMaterial(*material);
            copy->setEffectID(effectID);
            additions.push_back(copy);
            logger << "[INFO] Addded new Material: " + id;
        } else if (dropRepeated && existing->getEffectID() == effectID) {
            logger << "[INFO] Found repeated Material ID with same effectID: " + id + ". Discarded.";
        } else {
            // Reached when repeats are to be kept, or when the effects differ. In the second case
            // dropping would silently give the merged instances another effect, so the material is
            // kept under a new name.
            const std::string newID = freeIdentifier(existing->getMaterialID(), taken, suffix);
            boost::shared_ptr<Material> copy = copyMaterial(*material);
            copy->setMaterialID(newID);
            copy->setEffectID(effectID);
            additions.push_back(copy);
            renamed[id] = newID;
            logger << "[INFO] Found repeated Material ID. Renamed " + id + " to " + newID;
        }
    }
    // Texture parameters name an image by identifier, so those of renamed images are re-pointed.
    // Other values stay as they are. This may write to the parameters directly because
    // copyMaterial gave each addition its own.
    for (const boost::shared_ptr<Material>& material : additions) {
        for (const boost::shared_ptr<MaterialParameter>& parameter : material->getMaterialParameters()) {
            if (parameter->getType() != "texture")
                continue;
            auto image = imageMap.find(parameter->getValue());
            if (image != imageMap.end())
                parameter->setValue(image->second);
        }
    }
    for (const boost::shared_ptr<Material>& material : additions) {
        materials.push_back(material);
        addID(material->getMaterialID());
    }
    logger << "[INFO] Added " + std::to_string(additions.size()) + " new Materials.";
    triggerEvent(Event(EventType(events::kSceneUpdate), EventData(events::kMaterialList), ""));
    return renamed;
}

// Returns false for a missing scene, for a merge with itself, or when some instance named a
// geometry that could not be found. In the last case the rest of the merge has still taken place;
// nothing is rolled back. The bits of flags are independent: 1 drops repeated geometries, 2
// materials, 4 images, 8 layers, 16 nodes, and 32 merges a repeated node into the child of the
// same identifier. For example, 5 is 1 + 4, dropping repeated geometries and images.
bool SceneManager::mergeSceneManager(boost::shared_ptr<SceneManager> other, int flags, const std::string& parentID)
{
    if (!other)
        return false;
    // Its own tree would grow under the walk that copies it.
    if (other.get() == this) {
        logger << "[ERROR] A scene cannot be merged into itself.";
        return false;
    }

    // The order matters. Materials need the effect and image maps, and the graph walk at the end
    // needs the geometry, material and layer maps, because it looks up the merged objects by their
    // new identifiers.
    std::map<std::string, std::string> geometryMap =
        geometryManager->mergeGeometries(other->getGeometryManager(), (flags & 1) != 0);
    std::map<std::string, std::string> imageMap = mergeImageLibrary(other->getImageLibrary(), (flags & 4) != 0);
    std::map<std::string, std::string> effectMap = mergeEffectLibrary(other->getEffectLibrary());
    std::map<std::string, std::string> materialMap =
        mergeMaterialLibrary(other->getMaterialList(), effectMap, imageMap, (flags & 2) != 0);
    std::map<int, int> layerMap = layerManager->mergeLayers(other->getLayerManager(), (flags & 8) != 0);
    // The library merges above register their own new identifiers; geometries are registered here,
    // from the manager's full list, so those present before the merge pass through as well.
    for (const std::string& id : geometryManager->getIDs())
        addID(id);

    // An empty parentID means the root, and so does an identifier that matches no node; the latter
    // is not reported as a failure.
    boost::shared_ptr<Node> parent = parentID.empty() ? boost::shared_ptr<Node>() : getNodeByID(parentID);
    if (!parent)
        parent = getRoot();
    const bool complete = mergeSceneGraph(parent, other->getRoot(), other->getGeometryManager(), geometryMap,
                                          effectMap, materialMap, layerMap, (flags & 16) != 0, (flags & 32) != 0);

    triggerEvent(events::kSceneUpdate, events::kMaterialList);
    triggerEvent(events::kSceneUpdate, "");
    triggerEvent(events::kSyncScene, "");
    return complete;
}

// Copies node and its subtree under parent, depth first. A repeated identifier is handled in a
// fixed order: drop, then merge into a matching child, then rename. So when both flags are set,
// dropping wins. A missing parent or node counts as nothing to do and returns true.
bool SceneManager::mergeSceneGraph(boost::shared_ptr<Node> parent, boost::shared_ptr<Node> node,
                                   const boost::shared_ptr<GeometryManager>& otherGeometries,
                                   std::map<std::string, std::string>& geometryMap,
                                   std::map<std::string, std::string>& effectMap,
                                   std::map<std::string, std::string>& materialMap, std::map<int, int>& layerMap,
                                   bool dropRepeated, bool mergeIntoChild)
{
    if (!parent || !node)
        return true;
    bool complete = true;
    // The child list is gathered once because two paths below need it: merging into an existing
    // child, and filling the new copy.
    std::vector<boost::shared_ptr<Node>> children;
    for (unsigned int i = 0; i < node->getChildCount(); ++i)
        children.push_back(node->getChildNode(i));
    auto mergeChildren = [&](const boost::shared_ptr<Node>& into) {
        for (const boost::shared_ptr<Node>& child : children)
            if (!mergeSceneGraph(into, child, otherGeometries, geometryMap, effectMap, materialMap, layerMap,
                                 dropRepeated, mergeIntoChild))
                complete = false;
    };

    std::string id = node->getID();
    if (boost::shared_ptr<Node> found = getNodeByID(id)) {
        // Returning here leaves out the whole subtree, since the children are not visited. The
        // result is still true, as leaving it out was requested.
        if (dropRepeated) {
            logger << "[INFO] Found repeated Node with ID: " + id + ". Discarded.";
            return true;
        }
        if (mergeIntoChild) {
            // The search covers direct children of parent alone; a node with that identifier
            // elsewhere in the tree leads to a rename. On a match the existing child keeps its own
            // transformation, layers and instances, and just the incoming children are merged into
            // it.
            for (unsigned int i = 0; i < parent->getChildCount(); ++i) {
                boost::shared_ptr<Node> child = parent->getChildNode(i);
                if (child && child->getID() == id) {
                    mergeChildren(child);
                    return complete;
                }
            }
        }
        id = freeIdentifier(
            found->getID(), [this](const std::string& candidate) { return static_cast<bool>(getNodeByID(candidate)); },
            [this] { return "__renamed_" + generateID() + "__"; });
        logger << "[INFO] Renamed repeated Node to: " + id;
    }

    // The node is rebuilt for this scene rather than moved, so the other scene's graph stays
    // intact.
    boost::shared_ptr<Node> copy(new Node(shared_from_this()));
    copy->setID(id);
    copy->setName(node->getName());
    copy->setTranslation(node->getTranslation());
    copy->setRotation(node->getRotation());
    copy->setScale(node->getScale());
    // Layers whose number changed during the layer merge are translated; a number missing from the
    // map is used as it is.
    for (int layer : node->getLayers()) {
        auto mapped = layerMap.find(layer);
        copy->addToLayer(mapped == layerMap.end() ? layer : mapped->second);
    }

    for (unsigned int i = 0; i < node->getInstanceGeometryCount(); ++i) {
        boost::shared_ptr<InstanceGeometry> instance = node->getInstanceGeometry(i);
        if (!instance)
            continue;
        const boost::shared_ptr<IGeometry> incoming = instance->getGeometry();
        std::string geometryID = incoming ? incoming->getID() : std::string();
        boost::shared_ptr<IGeometry> geometry;
        // The test compares the object, not just the identifier. The other scene may have
        // registered a different geometry under the same identifier, and looking that up here
        // would attach the wrong shape.
        if (incoming && (!otherGeometries || otherGeometries->getGeometry(geometryID) != incoming)) {
            // The other scene never registered it, so the geometry step did
            // not see it: the instance keeps its own geometry object.
            geometry = incoming;
        } else {
            auto renamed = geometryMap.find(geometryID);
            if (renamed != geometryMap.end())
                geometryID = renamed->second;
            // The geometry registered here under that identifier: for a
            // dropped incoming geometry that is this scene's own one.
            geometry = geometryManager->getGeometry(geometryID);
        }
        // Only this instance is skipped. The node, its other instances and its children are still
        // merged, and the false result travels up through the recursive calls to
        // mergeSceneManager.
        if (!geometry) {
            logger << "[ERROR] Trying to instantiate a non existent Geometry: " + geometryID;
            complete = false;
            continue;
        }
        // Bound to this scene's material of the (new) identifier, so that
        // editing the material here reaches the merged instances.
        std::map<std::string, boost::shared_ptr<Material>> symbols;
        for (const auto& binding : instance->getMaterialMap()) {
            const boost::shared_ptr<Material>& material = binding.second;
            if (!material) {
                symbols[binding.first] = material;
                continue;
            }
            // Three outcomes: a renamed material resolves to the copy under its new name; one with
            // an unchanged identifier resolves to the material this scene has under it, whether
            // just added or kept in place of a dropped one; if there is none, the incoming object
            // itself stays bound.
            auto mapped = materialMap.find(material->getMaterialID());
            if (mapped != materialMap.end()) {
                symbols[binding.first] = getMaterialWithID(mapped->second);
            } else {
                boost::shared_ptr<Material> local = getMaterialWithID(material->getMaterialID());
                symbols[binding.first] = local ? local : material;
            }
        }
        copy->addInstanceGeometry(boost::shared_ptr<InstanceGeometry>(new InstanceGeometry(geometry, symbols)));
    }

    parent->addNode(copy);
    mergeChildren(copy);
    return complete;
}

namespace {
// The skin whose joints a joint fit rewrites: that of the scene's one
// controller, with "JOINT" names and 16 "INV_BIND_MATRIX" values a name.
// Otherwise an empty pointer, with the line that says what is missing.
boost::shared_ptr<Skin> jointFitSkin(const std::vector<boost::shared_ptr<Controller>>& controllers,
                                     core::logger::Logger& logger)
{
    // Both morph and replaceJoints rely on this check. The size test guarantees that
    // writeInverseBind stays inside the data: 20 joint names need at least 320 floats.
    if (controllers.size() != 1 || !controllers[0]) {
        logger << "Invalid scene. Scene must have one and only one controller.";
        return boost::shared_ptr<Skin>();
    }
    boost::shared_ptr<Skin> skin = controllers[0]->getSkin();
    boost::shared_ptr<Stream> jointNames = skin ? skin->getJointsInput("JOINT") : boost::shared_ptr<Stream>();
    boost::shared_ptr<Stream> inverseBinds =
        skin ? skin->getJointsInput("INV_BIND_MATRIX") : boost::shared_ptr<Stream>();
    if (!jointNames || !inverseBinds || inverseBinds->data.size() < 16 * jointNames->names.size()) {
        logger << "Invalid scene. Scene must have one and only one controller with a valid skin.";
        return boost::shared_ptr<Skin>();
    }
    return skin;
}

// The stream of the first mapping of that semantic in the mesh's vertices
// block, or an empty pointer.
boost::shared_ptr<Stream> verticesStream(const Mesh& mesh, StreamSemantic semantic)
{
    for (const StreamMapping& mapping : mesh.getVertices())
        if (mapping.semantic == semantic)
            return mapping.stream;
    return boost::shared_ptr<Stream>();
}

// Whether every tuple of the points stream lies inside its values, three or
// more floats each.
bool readablePoints(const boost::shared_ptr<Stream>& points)
{
    // A negative count is refused first, because the cast to size_t below would turn it into a
    // huge number. A count of zero is readable whatever the stride. Otherwise, a stride of 3 and a
    // count of 8 need at least 24 floats.
    bool readable = points && points->count >= 0;
    if (readable && points->count > 0)
        readable = points->stride >= 3 && points->data.size() >= static_cast<std::size_t>(points->stride) *
                                                                     static_cast<std::size_t>(points->count);
    return readable;
}

// The frame of a joint at `position`: its x axis points at `child` (the x
// axis itself when the child stands at the joint's own point), the other two
// complete it to a right-handed orthonormal frame.
Eigen::Matrix4f jointFrame(const Eigen::Vector3f& position, const Eigen::Vector3f& child)
{
    Eigen::Vector3f d = child - position;
    const float length = d.norm();
    // Two joints at one point give a zero length, and the division would fill the frame with NaN;
    // the x axis stands in for the missing direction.
    d = (length > 0.0f && std::isfinite(length)) ? Eigen::Vector3f(d / length) : Eigen::Vector3f::UnitX();
    // u = e x d, with e the axis of d's smallest component: the axis least
    // parallel to d, so u never comes near zero.
    const float ax = std::fabs(d.x());
    const float ay = std::fabs(d.y());
    const float az = std::fabs(d.z());
    Eigen::Vector3f u;
    if (ax <= ay && ax <= az)
        u = Eigen::Vector3f(0.0f, -d.z(), d.y());
    else if (ay <= ax && ay <= az)
        u = Eigen::Vector3f(-d.z(), 0.0f, d.x());
    else
        u = Eigen::Vector3f(-d.y(), d.x(), 0.0f);
    u /= u.norm();
    // w is d cross u, which makes d, u, w right-handed for either sign of u. For d = (1, 0, 0) the
    // y component is the first smallest, so u = (0, 0, 1) and w = (0, -1, 0).
    Eigen::Vector3f w(d.y() * u.z() - d.z() * u.y(), d.z() * u.x() - d.x() * u.z(), d.x() * u.y() - d.y() * u.x());
    w /= w.norm();

    Eigen::Matrix4f frame = Eigen::Matrix4f::Identity();
    frame.block<3, 1>(0, 0) = d;
    frame.block<3, 1>(0, 1) = u;
    frame.block<3, 1>(0, 2) = w;
    frame.block<3, 1>(0, 3) = position;
    return frame;
}

// Fits the skeleton to its joints' points: each joint's frame points at the
// point of its first child, and local[i] places that frame under the fitted
// frame of parents[i] (-1: a root). Joints are in pre-order, so a parent is
// fitted before its children.
template <typename Point>
void fitJoints(const std::vector<boost::shared_ptr<Node>>& joints, const std::vector<int>& parents, Point point,
               std::vector<Eigen::Matrix4f>& local, std::vector<Eigen::Matrix4f>& inverseBind)
{
    const std::size_t n = joints.size();
    // The matrices start without defined values; the loop below fills each one before it is read.
    local.assign(n, Eigen::Matrix4f());
    inverseBind.assign(n, Eigen::Matrix4f());
    std::vector<Eigen::Matrix4f> world(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Eigen::Vector3f position = point(i);
        Eigen::Vector3f child(1.0f, 0.0f, 0.0f);
        if (joints[i]->getChildCount() > 0) {
            const boost::shared_ptr<Node> first = joints[i]->getChildNode(0);
            for (std::size_t j = 0; j < n; ++j) {
                if (joints[j] == first) {
                    child = point(j);
                    break;
                }
            }
        }
        // The frame is given in the space of the points, not relative to the parent joint.
        const Eigen::Matrix4f frame = jointFrame(position, child);
        const Eigen::Matrix4f toParent =
            parents[i] < 0 ? Eigen::Matrix4f::Identity() : Eigen::Matrix4f(world[parents[i]].inverse());
        // Nodes store transformations relative to their parent, so the parent's fitted frame is
        // taken out. For a root the frame is used unchanged.
        local[i] = toParent * frame;
        world[i] = toParent.inverse() * local[i];
        // At the fitted pose, world times this inverse is the identity, so the skinned vertices
        // rest exactly where the mesh stores them.
        inverseBind[i] = world[i].inverse();
    }
}

// Writes m, row by row, as the inverse bind matrix of the joint named id;
// a joint the skin does not name is left out.
void writeInverseBind(Stream& inverseBinds, const std::vector<std::string>& names, const std::string& id,
                      const Eigen::Matrix4f& m)
{
    // The skin may list joints in another order than the scene walk, so the slot is found by name.
    // Writing stops at the first match.
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (names[k] != id)
            continue;
        // Row-major layout: for the joint at k = 2, row 1 and column 3 go to 32 + 4 + 3 = 39. The
        // translation therefore sits at offsets 3, 7 and 11 of each block of 16.
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                inverseBinds.data[16 * k + 4 * row + column] = m(row, column);
        return;
    }
}

void displayMessage(SceneManager& scene, const std::string& text)
{
    scene.triggerEvent(events::kDisplayMessageAt, text + ", 10, 10");
}
} // namespace

// Blends this scene's mesh positions and joint positions with those of target, which is only read.
// ratio is the share this scene keeps: 1 leaves the positions as they are, 0 takes over the
// target's. Geometries are paired by their place in the two lists and joints by identifier.
void SceneManager::morph(boost::shared_ptr<SceneManager> target, float ratio)
{
    if (!target)
        return;
    // Written so that NaN fails too.
    if (!(ratio >= 0.0f && ratio <= 1.0f)) {
        displayMessage(*this, "Invalid morph ratio. Morphing failed.");
        return;
    }
    std::vector<boost::shared_ptr<IGeometry>> own;
    std::vector<boost::shared_ptr<IGeometry>> theirs;
    geometryManager->getGeometries(own);
    target->getGeometryManager()->getGeometries(theirs);
    if (own.size() != theirs.size()) {
        displayMessage(*this, "Invalid morph targets [different # geometries]. Morphing failed.");
        return;
    }
    // Every pair is checked before the first is blended: bad input leaves
    // the scene as it was.
    for (std::size_t i = 0; i < own.size(); ++i) {
        if (own[i]->getType() != theirs[i]->getType()) {
            displayMessage(*this, "Invalid morph targets [different type of geometries]. Morphing failed.");
            return;
        }
    }

    // With ratio 0.25 the target weighs 0.75, so an own value of 4 and a target value of 8 give
    // 0.75 * 8 + 0.25 * 4 = 7.
    const float targetWeight = 1.0f - ratio;
    for (std::size_t i = 0; i < own.size(); ++i) {
        if (own[i]->getType() != IGeometry::MESH)
            continue;
        boost::shared_ptr<Mesh> ownMesh = boost::dynamic_pointer_cast<Mesh>(own[i]);
        boost::shared_ptr<Mesh> targetMesh = boost::dynamic_pointer_cast<Mesh>(theirs[i]);
        if (!ownMesh || !targetMesh)
            continue;
        boost::shared_ptr<Stream> ownPositions = verticesStream(*ownMesh, POSITION);
        boost::shared_ptr<Stream> targetPositions = verticesStream(*targetMesh, POSITION);
        // The same number of floats as well: a pair of other strides is
        // left alone rather than read past the target's values.
        if (!ownPositions || !targetPositions || ownPositions->count != targetPositions->count ||
            ownPositions->data.size() != targetPositions->data.size())
            continue;
        for (std::size_t k = 0; k < ownPositions->data.size(); ++k)
            ownPositions->data[k] = targetWeight * targetPositions->data[k] + ratio * ownPositions->data[k];
        // The floats were changed directly in data, behind the stream's back, so it has to be
        // told; the other two methods that write to data do the same.
        ownPositions->invalidateIndex();
    }

    std::vector<boost::shared_ptr<Node>> ownJoints;
    std::vector<int> ownParents;
    if (root)
        transverseSceneForJoints(root, ownJoints, ownParents);
    if (ownJoints.empty()) {
        // Nothing to fit, and a fit of no joints would still reset the skin's
        // bind-shape matrix: the joint step is skipped, but its check of the
        // scene's controller is reported as the joint step reports it.
        jointFitSkin(controllers, logger);
        return;
    }
    std::vector<boost::shared_ptr<Node>> targetJoints;
    std::vector<int> targetParents;
    target->transverseSceneForJoints(target->getRoot(), targetJoints, targetParents);

    std::vector<float> positions;
    if (ownJoints.size() == targetJoints.size()) {
        // Points are collected in the order of this scene's own joints, because replaceJoints
        // walks the same tree and takes tuple i for joint i. An own joint without a match adds no
        // point; the list is then too short, and the joint count check in replaceJoints refuses
        // the fit. Differing joint numbers leave the list empty, with the same result.
        for (const boost::shared_ptr<Node>& joint : ownJoints) {
            for (const boost::shared_ptr<Node>& match : targetJoints) {
                if (match->getID() != joint->getID())
                    continue;
                // Column 3 holds the translation, and that is all that is blended. Rotations are
                // not interpolated; the fit derives them anew from the blended points.
                const Eigen::Matrix4f a = joint->getCombinedTransformations();
                const Eigen::Matrix4f b = match->getCombinedTransformations();
                for (int row = 0; row < 3; ++row)
                    positions.push_back(ratio * a(row, 3) + targetWeight * b(row, 3));
                // One tuple per own joint, even if the target repeats an identifier.
                break;
            }
        }
    }

    // The blended points are wrapped in a temporary scene of the form replaceJoints expects:
    // exactly one geometry, a mesh, with a POSITION mapping in its vertices block.
    boost::shared_ptr<SceneManager> jointsScene(new SceneManager());
    boost::shared_ptr<Mesh> mesh(new Mesh("VEL_JOINTS_MESH", ""));
    boost::shared_ptr<Stream> stream(new Stream("VEL_JOINTS_STREAM", 3, true));
    // Written as k + 2 < size, since size - 2 would wrap around for an empty list.
    for (std::size_t k = 0; k + 2 < positions.size(); k += 3)
        stream->insertValue(3, &positions[k]);
    mesh->addStream(stream);
    mesh->setVertices(std::vector<StreamMapping>{StreamMapping(POSITION, stream, 0)});
    jointsScene->getGeometryManager()->addGeometry(mesh);
    replaceJoints(jointsScene);
    // Releasing it stops and joins its scene thread.
    jointsScene.reset();
}

// Refits this scene's skeleton to the points in jointsScene. All checks come before the first
// write, so a refused input leaves joints and skin as they were.
void SceneManager::replaceJoints(boost::shared_ptr<SceneManager> jointsScene)
{
    if (!jointsScene)
        return;
    std::vector<boost::shared_ptr<IGeometry>> geometries;
    jointsScene->getGeometryManager()->getGeometries(geometries);
    boost::shared_ptr<Mesh> mesh;
    if (geometries.size() == 1)
        mesh = boost::dynamic_pointer_cast<Mesh>(geometries[0]);
    if (!mesh) {
        logger << "Invalid joints scene. Found more than one geometry.";
        return;
    }
    // Every tuple read below must lie inside the stream's values.
    boost::shared_ptr<Stream> points = verticesStream(*mesh, POSITION);
    if (!readablePoints(points)) {
        logger << "Invalid joints scene. Found more than one vertices stream mapping.";
        return;
    }

    std::vector<boost::shared_ptr<Node>> joints;
    std::vector<int> parents;
    if (root)
        transverseSceneForJoints(root, joints, parents);
    const std::size_t n = joints.size();
    const std::size_t p = static_cast<std::size_t>(points->count);
    // Accepts either one point or four points per joint. With 10 joints that is 10 or 40 tuples.
    if (p != n && p != 4 * n) {
        logger << "Invalid joints scene. Found different number of joints.";
        return;
    }
    const boost::shared_ptr<Skin> skin = jointFitSkin(controllers, logger);
    if (!skin)
        return;
    const boost::shared_ptr<Stream> jointNames = skin->getJointsInput("JOINT");
    const boost::shared_ptr<Stream> inverseBinds = skin->getJointsInput("INV_BIND_MATRIX");

    const std::size_t tuplesPerJoint = (p == 4 * n) ? 4 : 1;
    auto point = [&](std::size_t joint) {
        // With four points per joint, the first of the four is used. For stride 3, joint 2 starts
        // at float 3 * 4 * 2 = 24, or at float 6 when there is one point per joint.
        const std::size_t at = static_cast<std::size_t>(points->stride) * tuplesPerJoint * joint;
        return Eigen::Vector3f(points->data[at], points->data[at + 1], points->data[at + 2]);
    };

    std::vector<Eigen::Matrix4f> local;
    std::vector<Eigen::Matrix4f> inverseBind;
    fitJoints(joints, parents, point, local, inverseBind);

    // Joint nodes and inverse bind matrices must change together: a new pose with old inverses
    // would deform the mesh at rest.
    for (std::size_t i = 0; i < n; ++i) {
        joints[i]->setTransformations(local[i]);
        writeInverseBind(*inverseBinds, jointNames->names, joints[i]->getID(), inverseBind[i]);
    }
    inverseBinds->invalidateIndex();
    // The new inverses were computed from the points alone, so an earlier bind-shape matrix would
    // shift the vertices away from the fitted joints.
    skin->setBindShapeMatrix(Eigen::Matrix4f::Identity());
}

// Overwrites this scene's vertex data with that of other, pairing geometries by their place in the
// lists. Different list lengths change nothing; a pair of different types ends the work at that
// pair, and the pairs before it keep their new values.
void SceneManager::replaceSharedStreams(boost::shared_ptr<SceneManager> other)
{
    if (!other)
        return;
    std::vector<boost::shared_ptr<IGeometry>> own;
    std::vector<boost::shared_ptr<IGeometry>> theirs;
    geometryManager->getGeometries(own);
    other->getGeometryManager()->getGeometries(theirs);
    if (own.size() != theirs.size())
        return;
    for (std::size_t i = 0; i < own.size(); ++i) {
        if (own[i]->getType() != theirs[i]->getType())
            return;
        if (own[i]->getType() != IGeometry::MESH)
            continue;
        boost::shared_ptr<Mesh> ownMesh = boost::dynamic_pointer_cast<Mesh>(own[i]);
        boost::shared_ptr<Mesh> otherMesh = boost::dynamic_pointer_cast<Mesh>(theirs[i]);
        if (!ownMesh || !otherMesh)
            continue;
        // Walks the semantics by number, so it depends on the enum's order: a semantic takes part
        // if its value lies from VERTEX to TANGENT.
        for (int semantic = VERTEX; semantic <= TANGENT; ++semantic) {
            boost::shared_ptr<Stream> to = verticesStream(*ownMesh, static_cast<StreamSemantic>(semantic));
            boost::shared_ptr<Stream> from = verticesStream(*otherMesh, static_cast<StreamSemantic>(semantic));
            // The same stride too, so that the copied values still fit the
            // stream's layout.
            if (to && from && to != from && to->count == from->count && to->stride == from->stride) {
                // The values are copied into the existing stream instead of swapping the pointer,
                // so whatever else holds this stream sees the new data, and the scenes stay
                // independent of each other.
                to->data = from->data;
                to->invalidateIndex();
            }
        }
    }
}


} // namespace scene
} // namespace velmaris
