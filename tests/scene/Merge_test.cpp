/*
 * Checks the merging of one scene into another, library by library and then as a whole. An
 * incoming item with a free identifier keeps it; a repeated one is dropped or renamed, and the
 * returned map from old to new identifiers lets later steps redirect their references.
 * mergeSceneManager applies those maps to materials and node instances while it copies the tree.
 * Its second argument is a bit set that selects reuse instead of renaming: 1 geometries, 2
 * materials, 4 images, 8 layers, 16 and 32 nodes. The last test merges while another thread reads.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/make_shared.hpp>

#include "scene/geometry/GeometryManager.h"
#include "scene/InstanceGeometry.h"
#include "scene/LayerManager.h"
#include "scene/geometry/Mesh.h"
#include "scene/Node.h"
#include "scene/SceneManager.h"
#include "support/EventRecorder.h"

using velmaris::scene::Effect;
using velmaris::scene::GeometryManager;
using velmaris::scene::IGeometry;
using velmaris::scene::Image;
using velmaris::scene::LayerManager;
using velmaris::scene::Material;
using velmaris::scene::MaterialParameter;
using velmaris::scene::SceneManager;
using velmaris::testing::LogRecorder;

using IdMap = std::map<std::string, std::string>;

namespace {

// The least geometry the registry needs: an identifier and a clone.
class FakeGeometry : public IGeometry {
public:
    explicit FakeGeometry(std::string id) : id(std::move(id)) {}
    std::string getID() override { return id; }
    void setID(std::string value) override { id = std::move(value); }
    std::string getName() override { return name; }
    void setName(std::string value) override { name = std::move(value); }
    void setType(Type) override {}
    Type getType() override { return MESH; }
    void print() override {}
    // Copies the identifier but not the name, and notes its source. The tests only compare that
    // pointer and do not follow it, so the copy may outlive the source.
    boost::shared_ptr<IGeometry> clone() override
    {
        auto copy = boost::make_shared<FakeGeometry>(id);
        copy->clonedFrom = this;
        return copy;
    }
    Eigen::Vector3f getBVCenter() override { return Eigen::Vector3f::Zero(); }
    Eigen::Vector3f getBVMin() override { return Eigen::Vector3f::Zero(); }
    Eigen::Vector3f getBVMax() override { return Eigen::Vector3f::Zero(); }
    void recalculateVertexNormals() override {}
    void subDivide(boost::shared_ptr<velmaris::scene::Controller>) override {}

    const FakeGeometry* clonedFrom = nullptr;

private:
    std::string id;
    std::string name;
};

// Each manager is filled with new objects of its own, so equal pointers in two managers prove that
// a merge shared the object.
boost::shared_ptr<GeometryManager> managerWith(std::initializer_list<const char*> ids)
{
    auto manager = boost::make_shared<GeometryManager>();
    for (const char* id : ids)
        manager->addGeometry(boost::make_shared<FakeGeometry>(id));
    return manager;
}

} // namespace

// ---------------------------------------------------------------- geometries

TEST(MergeGeometries, FreeIdentifierSharesTheObject)
{
    LogRecorder log("GeometryManager.log");
    auto here = managerWith({"a"});
    auto other = managerWith({"b"});
    EXPECT_TRUE(here->mergeGeometries(other, false).empty());
    // No clone is made for a free identifier: both managers hold one object, and a later change
    // through either is seen by both.
    EXPECT_EQ(here->getGeometry("b"), other->getGeometry("b"));
    EXPECT_TRUE(log.contains("[INFO] Added 1 new geometries"));
}

TEST(MergeGeometries, RepeatedIdentifierIsClonedOrDropped)
{
    LogRecorder log("GeometryManager.log");
    auto here = managerWith({"a"});
    auto other = managerWith({"a"});
    const boost::shared_ptr<IGeometry> ours = here->getGeometry("a");

    // true drops the newcomer and reports no mapping, since the old identifier still resolves
    // here. This call leaves one geometry behind, so the second call, with false, meets the same
    // starting state.
    EXPECT_EQ(here->mergeGeometries(other, true), IdMap());
    EXPECT_TRUE(log.contains("[INFO] Found repeated geometry ID and discarded new one: a"));
    EXPECT_TRUE(log.contains("[INFO] Added 0 new geometries"));
    EXPECT_EQ(here->getCount(), 1u);

    EXPECT_EQ(here->mergeGeometries(other, false), (IdMap{{"a", "a__renamed__"}}));
    EXPECT_TRUE(log.contains("[INFO] Found repeated geometry ID. Renamed geometry a to a__renamed__"));
    EXPECT_EQ(here->getGeometry("a"), ours);
    auto clone = boost::dynamic_pointer_cast<FakeGeometry>(here->getGeometry("a__renamed__"));
    ASSERT_TRUE(clone);
    // The clone is taken from the incoming object, not from ours, and the new identifier is set on
    // the clone alone; other keeps "a".
    EXPECT_EQ(clone->clonedFrom, other->getGeometry("a").get());
    EXPECT_EQ(clone->getID(), "a__renamed__");
    EXPECT_EQ(other->getGeometry("a")->getID(), "a");
}

// A second merge of the same geometry gets a clone of its own instead of
// being silently replaced by the clone of the first merge.
TEST(MergeGeometries, RenamedIdentifierThatIsTakenGetsTheSuffixAgain)
{
    auto here = managerWith({"a"});
    auto other = managerWith({"a"});
    here->mergeGeometries(other, false);
    // "a__renamed__" is taken since the first merge, so the suffix is appended once more. The
    // three geometries are "a" and its two clones.
    EXPECT_EQ(here->mergeGeometries(other, false), (IdMap{{"a", "a__renamed____renamed__"}}));
    EXPECT_EQ(here->getCount(), 3u);
}

// An incoming geometry already named like the clone another one would get
// keeps its own name; the clone moves on.
TEST(MergeGeometries, RenameAvoidsIncomingIdentifiers)
{
    auto here = managerWith({"a"});
    auto other = managerWith({"a", "a__renamed__"});
    // "a__renamed__" is not yet taken here before the merge, so the incoming identifiers have to
    // be checked as well. Otherwise two different geometries would claim it.
    EXPECT_EQ(here->mergeGeometries(other, false), (IdMap{{"a", "a__renamed____renamed__"}}));
    EXPECT_EQ(here->getGeometry("a__renamed__"), other->getGeometry("a__renamed__"));
    EXPECT_EQ(here->getCount(), 3u);
}

TEST(MergeGeometries, EmptyOtherChangesNothing)
{
    auto here = managerWith({"a"});
    EXPECT_TRUE(here->mergeGeometries(boost::shared_ptr<GeometryManager>(), false).empty());
    EXPECT_EQ(here->getCount(), 1u);
}

// ---------------------------------------------------------------- layers

TEST(MergeLayers, DefaultLayersMapOntoThemselves)
{
    LogRecorder log("SceneManager.log");
    // The flag makes no difference to the built-in layers: neither pass renames them.
    for (bool useExisting : {false, true}) {
        auto here = boost::make_shared<LayerManager>();
        auto other = boost::make_shared<LayerManager>();
        EXPECT_TRUE(here->mergeLayers(other, useExisting).empty()) << useExisting;
        EXPECT_EQ(here->getLayerName(6), "") << "no layer added";
        // An unknown name yields the next unused number. Custom layers start at 6, so getting 6
        // shows that the merge added nothing.
        EXPECT_EQ(here->getLayerID("fresh"), 6);
    }
    // One message for each of the two passes; the count runs over the whole loop because the
    // recorder is created outside it.
    EXPECT_EQ(log.count("[INFO] Found repeated Layer ID: hidden and discarded it."), 2u);
}

TEST(MergeLayers, NewNameTakesTheNumberItGetsHere)
{
    LogRecorder log("SceneManager.log");
    auto here = boost::make_shared<LayerManager>();
    here->addLayer("mine"); // 6
    auto other = boost::make_shared<LayerManager>();
    other->addLayer("theirs"); // 6 there
    // Number 6 means "mine" here and "theirs" there. Without the entry from 6 to 7, nodes brought
    // over from the other scene would land in "mine".
    EXPECT_EQ(here->mergeLayers(other, false), (std::map<int, int>{{6, 7}}));
    EXPECT_EQ(here->getLayerName(7), "theirs");
    EXPECT_TRUE(log.contains("[INFO] Added new layer theirs with ID: 7"));
}

TEST(MergeLayers, RepeatedNameUsesOrRenames)
{
    LogRecorder log("SceneManager.log");
    auto other = boost::make_shared<LayerManager>();
    other->addLayer("x"); // 6 there

    auto reuse = boost::make_shared<LayerManager>();
    reuse->addLayer("y");
    reuse->addLayer("x"); // 7 here
    // The layers are matched by name, so number 6 there maps to 7 here although 6 exists here too,
    // as "y".
    EXPECT_EQ(reuse->mergeLayers(other, true), (std::map<int, int>{{6, 7}}));
    EXPECT_TRUE(log.contains("[INFO] Found repeated Layer ID: x and discarded it."));

    auto rename = boost::make_shared<LayerManager>();
    rename->addLayer("x");             // 6
    rename->addLayer("x__renamed__");  // 7, already taken
    // Both "x" and "x__renamed__" are taken, so the suffix is added twice and the layer gets the
    // next number, 8. Asking for "next" then gives 9, one layer having been added.
    EXPECT_EQ(rename->mergeLayers(other, false), (std::map<int, int>{{6, 8}}));
    EXPECT_EQ(rename->getLayerName(8), "x__renamed____renamed__");
    EXPECT_TRUE(log.contains("[INFO] Found repeated Layer ID. Renamed x to x__renamed____renamed__"));
    EXPECT_EQ(rename->getLayerID("next"), 9);
}

// ---------------------------------------------------------------- images, effects, materials

class MergeLibraries : public ::testing::Test {
protected:
    boost::shared_ptr<SceneManager> here = boost::make_shared<SceneManager>();
    LogRecorder log{"SceneManager.log"};
};

TEST_F(MergeLibraries, Images)
{
    here->setImageLibrary({boost::make_shared<Image>("img", "a.png", "A")});
    const std::vector<boost::shared_ptr<Image>> incoming = {boost::make_shared<Image>("img", "b.png", "B"),
                                                            boost::make_shared<Image>("new", "c.png", "C")};
    EXPECT_EQ(here->mergeImageLibrary(incoming, true), IdMap());
    EXPECT_TRUE(log.contains("[INFO] Found repeated Image ID with same filename. Discarded."));
    EXPECT_TRUE(log.contains("[INFO] Added 1 new images."));
    ASSERT_EQ(here->getImageCount(), 2u);
    EXPECT_EQ(here->getImageAt(1)->getID(), "new");
    EXPECT_NE(here->getImageAt(1), incoming[1]) << "a new object";

    // "new" was added by the first call, so now it repeats too and is renamed, although it has the
    // same file as the image already here.
    EXPECT_EQ(here->mergeImageLibrary(incoming, false),
              (IdMap{{"img", "img__renamed__"}, {"new", "new__renamed__"}}));
    EXPECT_TRUE(log.contains("[INFO] Found repeated Image ID. Renamed img to img__renamed__"));
    boost::shared_ptr<Image> renamed = here->getImageByID("img__renamed__");
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->getFilename(), "b.png");
    EXPECT_EQ(renamed->getName(), "B");

    // Again: the suffix is added until the identifier is free.
    EXPECT_EQ(here->mergeImageLibrary({incoming[0]}, false), (IdMap{{"img", "img__renamed____renamed__"}}));
}

TEST_F(MergeLibraries, Effects)
{
    // The scene already contains defaultEffect with default.cgfx, so the three cover an exact
    // repeat, the same identifier with another file, and a free identifier.
    const std::vector<boost::shared_ptr<Effect>> incoming = {
        boost::make_shared<Effect>("defaultEffect", "default.cgfx", ""),
        boost::make_shared<Effect>("defaultEffect", "other.cgfx", "O"),
        boost::make_shared<Effect>("fresh", "fresh.cgfx", "F")};
    const IdMap first = here->mergeEffectLibrary(incoming);
    EXPECT_TRUE(log.contains("[INFO] Found repeated Effect ID with same filename. Discarded."));
    ASSERT_EQ(first.size(), 1u);
    const std::string newID = first.at("defaultEffect");
    // The middle of the new identifier is generated and cannot be predicted, so only its start and
    // end are checked; rfind with position 0 can match nowhere but at the start.
    EXPECT_EQ(newID.rfind("defaultEffect__renamed_VID", 0), 0u) << newID;
    EXPECT_EQ(newID.substr(newID.size() - 2), "__");
    EXPECT_TRUE(log.contains("[INFO] Found repeated Effect ID. Renamed defaultEffect to " + newID));
    EXPECT_TRUE(log.contains("[INFO] Added 2 new effects."));
    ASSERT_TRUE(here->getEffectByID(newID));
    EXPECT_EQ(here->getEffectByID(newID)->getFilename(), "other.cgfx");
    EXPECT_EQ(here->getEffectByID("fresh")->getName(), "F");

    // A second merge renames with a fresh generated identifier.
    const IdMap second = here->mergeEffectLibrary({incoming[1]});
    // Here the generated part keeps the identifiers apart, not a suffix that is repeated until a
    // free one is found.
    EXPECT_NE(second.at("defaultEffect"), newID);
}

TEST_F(MergeLibraries, MaterialsAreCopiedAndRepointed)
{
    auto material = boost::make_shared<Material>("stone", "fx");
    material->setTechnique("hq");
    // The two parameters hold the same value and differ in type, so a redirect by value alone
    // would show up in "label".
    material->addMaterialParameter(boost::make_shared<MaterialParameter>("diffuseMap", "texture", "img"));
    material->addMaterialParameter(boost::make_shared<MaterialParameter>("label", "string", "img"));

    // The effect map comes first and the image map second. Both have the same type, so swapping
    // them would compile and leave both references unchanged.
    const IdMap renamed =
        here->mergeMaterialLibrary({material}, IdMap{{"fx", "fx2"}}, IdMap{{"img", "img__renamed__"}}, false);
    EXPECT_TRUE(renamed.empty());
    EXPECT_TRUE(log.contains("[INFO] Addded new Material: stone"));
    EXPECT_TRUE(log.contains("[INFO] Added 1 new Materials."));
    boost::shared_ptr<Material> copy = here->getMaterialWithID("stone");
    ASSERT_TRUE(copy);
    EXPECT_NE(copy, material);
    EXPECT_EQ(copy->getEffectID(), "fx2");
    EXPECT_EQ(copy->getTechnique(), "hq");
    EXPECT_EQ(copy->getParameterByName("diffuseMap")->getValue(), "img__renamed__");
    EXPECT_EQ(copy->getParameterByName("label")->getValue(), "img") << "only texture parameters";

    // The incoming material is left as it was.
    EXPECT_EQ(material->getEffectID(), "fx");
    EXPECT_EQ(material->getParameterByName("diffuseMap")->getValue(), "img");
    EXPECT_NE(copy->getParameterByName("diffuseMap"), material->getParameterByName("diffuseMap"));
}

TEST_F(MergeLibraries, RepeatedMaterials)
{
    auto same = boost::make_shared<Material>("defaultMaterial", "defaultEffect");
    auto otherEffect = boost::make_shared<Material>("defaultMaterial", "fx");

    // With the flag set, the identifier and the effect must both agree before the newcomer is
    // dropped.
    EXPECT_TRUE(here->mergeMaterialLibrary({same}, IdMap(), IdMap(), true).empty());
    EXPECT_TRUE(log.contains("[INFO] Found repeated Material ID with same effectID: defaultMaterial. Discarded."));
    EXPECT_EQ(here->getMaterialList().size(), 1u);

    // The effect compared is the re-pointed one.
    EXPECT_TRUE(
        here->mergeMaterialLibrary({otherEffect}, IdMap{{"fx", "defaultEffect"}}, IdMap(), true).empty());
    EXPECT_EQ(here->getMaterialList().size(), 1u);

    // Without a map the effect stays "fx" and differs from defaultEffect, so the material is
    // renamed even though the flag is set.
    const IdMap renamed = here->mergeMaterialLibrary({otherEffect}, IdMap(), IdMap(), true);
    ASSERT_EQ(renamed.size(), 1u);
    const std::string newID = renamed.at("defaultMaterial");
    EXPECT_TRUE(log.contains("[INFO] Found repeated Material ID. Renamed defaultMaterial to " + newID));
    ASSERT_TRUE(here->getMaterialWithID(newID));
    EXPECT_EQ(here->getMaterialWithID(newID)->getEffectID(), "fx");

    // With the flag off, even an exact repeat is renamed. The list now holds the default material
    // and the two renamed ones.
    const IdMap again = here->mergeMaterialLibrary({same}, IdMap(), IdMap(), false);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again.at("defaultMaterial"), newID);
    EXPECT_EQ(here->getMaterialList().size(), 3u);
}

// ---------------------------------------------------------------- whole scenes

namespace {

using velmaris::core::event::EventManager;
using velmaris::scene::InstanceGeometry;
using velmaris::scene::Mesh;
using velmaris::scene::Node;
using velmaris::testing::EventRecorder;

boost::shared_ptr<Node> addChild(const boost::shared_ptr<SceneManager>& scene, const boost::shared_ptr<Node>& parent,
                                 const std::string& id)
{
    auto node = boost::make_shared<Node>(scene);
    node->setID(id);
    parent->addNode(node);
    return node;
}

boost::shared_ptr<Mesh> addMesh(const boost::shared_ptr<SceneManager>& scene, const std::string& id)
{
    auto mesh = boost::make_shared<Mesh>(id, id + " name");
    scene->getGeometryManager()->addGeometry(mesh);
    return mesh;
}

// The material passed here is the one the tests read back through DEFAULT_SYMBOL.
boost::shared_ptr<InstanceGeometry> instanceOf(const boost::shared_ptr<velmaris::scene::IGeometry>& geometry,
                                               const boost::shared_ptr<Material>& material)
{
    return boost::make_shared<InstanceGeometry>(geometry, material);
}

} // namespace

// Two scenes: "here" with a mesh "shared", a material "stone" and a child
// "body" of its root; "other" with a node tree body -> arm, a mesh "shared"
// of its own and one only it has, materials and a custom layer.
class MergeScenes : public ::testing::Test {
protected:
    // The scenes clash in several ways: mesh "shared", material "stone", image "img" with
    // different files, and node "body" exist in both, and layer 6 has a different name in each.
    // "only", "arm" and "custom" are new to here.
    void SetUp() override
    {
        hereMesh = addMesh(here, "shared");
        here->addMaterial(boost::make_shared<Material>("stone", "defaultEffect"));
        hereBody = addChild(here, here->getRoot(), "body");
        here->getLayerManager()->addLayer("mine"); // 6 here

        otherShared = addMesh(other, "shared");
        otherOnly = addMesh(other, "only");
        otherStone = boost::make_shared<Material>("stone", "defaultEffect");
        otherStone->addMaterialParameter(boost::make_shared<MaterialParameter>("map", "texture", "img"));
        other->addMaterial(otherStone);
        other->addImage(boost::make_shared<Image>("img", "img.png", ""));
        here->addImage(boost::make_shared<Image>("img", "mine.png", ""));
        const int custom = other->getLayerManager()->addLayer("custom"); // 6 there

        body = addChild(other, other->getRoot(), "body");
        body->setName("Body");
        body->setType("JOINT");
        body->setSID("bodySID");
        body->setTranslation(Eigen::Translation3f(1.0f, 2.0f, 3.0f));
        body->rotate(Eigen::AngleAxisf(0.5f, Eigen::Vector3f::UnitZ()).toRotationMatrix());
        body->setScale(Eigen::Vector3f(2.0f, 3.0f, 4.0f));
        body->setVisible(false);
        body->addToLayer(4); // transparent
        body->addToLayer(custom);
        // The order counts, since the tests address instance 0 as the repeated mesh and instance 1
        // as the new one.
        body->addInstanceGeometry(instanceOf(otherShared, otherStone));
        body->addInstanceGeometry(instanceOf(otherOnly, other->getMaterialWithID("defaultMaterial")));
        arm = addChild(other, body, "arm");
    }

    // Finds the copied root by the identifier it has in other, then takes its first child, because
    // "body" itself is renamed on the way. It suits a first merge, where the root keeps its
    // identifier, and returns an empty pointer if no such node is found.
    boost::shared_ptr<Node> mergedBody() const
    {
        boost::shared_ptr<Node> copiedRoot = here->getNodeByID(other->getRoot()->getID());
        return copiedRoot ? copiedRoot->getChildNode(0) : boost::shared_ptr<Node>();
    }

    // Declared before here, whose initialiser uses it; members are initialised in declaration
    // order. Only here is given this manager, so recorded events come from the scene merged into.
    boost::shared_ptr<EventManager> events = boost::make_shared<EventManager>(false);
    boost::shared_ptr<SceneManager> here = boost::make_shared<SceneManager>(events);
    boost::shared_ptr<SceneManager> other = boost::make_shared<SceneManager>();
    LogRecorder log{"SceneManager.log"};
    boost::shared_ptr<Mesh> hereMesh, otherShared, otherOnly;
    boost::shared_ptr<Material> otherStone;
    boost::shared_ptr<Node> hereBody, body, arm;
};

TEST_F(MergeScenes, CopiesTheTreeUnderTheRoot)
{
    // With no bit set the repeated mesh, material, image and node are all renamed; the empty name
    // puts the copy under the root.
    ASSERT_TRUE(here->mergeSceneManager(other, 0, ""));

    boost::shared_ptr<Node> copiedRoot = here->getNodeByID(other->getRoot()->getID());
    ASSERT_TRUE(copiedRoot) << "the other root keeps its identifier";
    EXPECT_EQ(copiedRoot->getParent(), here->getRoot());
    ASSERT_EQ(copiedRoot->getChildCount(), 1u);

    boost::shared_ptr<Node> copy = copiedRoot->getChildNode(0);
    EXPECT_NE(copy, body);
    EXPECT_EQ(copy->getID().rfind("body__renamed_VID", 0), 0u) << copy->getID();
    EXPECT_TRUE(log.contains("[INFO] Renamed repeated Node to: " + copy->getID()));
    EXPECT_EQ(copy->getName(), "Body");
    EXPECT_EQ(copy->getType(), "") << "type and sid are not taken over";
    EXPECT_EQ(copy->getSID(), "");
    EXPECT_TRUE(copy->getTransformations().isApprox(body->getTransformations()));
    EXPECT_TRUE(copy->getScale().isApprox(Eigen::Vector3f(2.0f, 3.0f, 4.0f)));

    // Hidden stays hidden and transparent stays transparent; the custom
    // layer lands on the number its name got here.
    EXPECT_FALSE(copy->isVisible());
    EXPECT_TRUE(copy->inLayer(4));
    EXPECT_EQ(copy->getLayerName(7), "custom");
    // body was in layer 6 there, which is "mine" here; the layer map turned it into 7.
    EXPECT_EQ(copy->getLayers(), (std::set<int>{0, 4, 7}));

    ASSERT_EQ(copy->getChildCount(), 1u);
    EXPECT_EQ(copy->getChildNode(0)->getID(), "arm");

    // The repeated mesh is cloned and the instance refers to the clone; the
    // mesh only the other scene had is shared.
    ASSERT_EQ(copy->getInstanceGeometryCount(), 2u);
    EXPECT_EQ(copy->getInstanceGeometry(0)->getGeometry(),
              here->getGeometryManager()->getGeometry("shared__renamed__"));
    EXPECT_EQ(copy->getInstanceGeometry(1)->getGeometry(), otherOnly);
    EXPECT_EQ(here->getGeometryManager()->getGeometry("only"), otherOnly);

    // Materials: "stone" renamed, bound to this scene's copy; the copy's
    // texture points to the renamed image; the other scene keeps its value.
    boost::shared_ptr<Material> bound = copy->getInstanceGeometry(0)->getMaterial(InstanceGeometry::DEFAULT_SYMBOL);
    ASSERT_TRUE(bound);
    EXPECT_EQ(bound, here->getMaterialWithID(bound->getMaterialID()));
    EXPECT_EQ(bound->getMaterialID().rfind("stone__renamed_VID", 0), 0u);
    EXPECT_EQ(bound->getParameterByName("map")->getValue(), "img__renamed__");
    EXPECT_EQ(otherStone->getParameterByName("map")->getValue(), "img");
    EXPECT_EQ(otherStone->getMaterialID(), "stone");
    // Renaming and cloning must leave the source alone: other still has its two meshes.
    EXPECT_EQ(other->getGeometryManager()->getCount(), 2u);
}

TEST_F(MergeScenes, EventsAndLogs)
{
    // Created after SetUp, so the events raised while here was filled are not in the list.
    EventRecorder recorder(events, {"SceneUpdate", "SyncScene"});
    ASSERT_TRUE(here->mergeSceneManager(other, 0, ""));
    const auto got = recorder.get();
    // Four entries make the range of the last three valid and keep it apart from the first entry.
    // How many events lie between is not fixed.
    ASSERT_GE(got.size(), 4u);
    using Entry = std::pair<std::string, std::string>;
    EXPECT_EQ(got.front(), Entry("SceneUpdate", "MaterialList")) << "raised by the material step";
    const std::vector<Entry> tail(got.end() - 3, got.end());
    EXPECT_EQ(tail, (std::vector<Entry>{{"SceneUpdate", "MaterialList"}, {"SceneUpdate", ""}, {"SyncScene", ""}}));
    EXPECT_EQ(recorder.count("SyncScene"), 1u);

    EXPECT_TRUE(log.contains("[INFO] Found repeated Effect ID with same filename. Discarded."));
    EXPECT_TRUE(log.contains("[INFO] Added 0 new effects."));
    EXPECT_TRUE(log.contains("[INFO] Added 1 new images."));
}

TEST_F(MergeScenes, DroppedGeometryUsesThisScenesGeometry)
{
    // The geometry messages go to another log than the one the fixture records.
    LogRecorder geometryLog("GeometryManager.log");
    ASSERT_TRUE(here->mergeSceneManager(other, 1, ""));
    EXPECT_TRUE(geometryLog.contains("[INFO] Found repeated geometry ID and discarded new one: shared"));
    EXPECT_FALSE(here->getGeometryManager()->getGeometry("shared__renamed__"));
    EXPECT_EQ(mergedBody()->getInstanceGeometry(0)->getGeometry(), hereMesh);
}

TEST_F(MergeScenes, DroppedMaterialBindsThisScenesMaterial)
{
    // "stone" here has the same effect as the incoming one but was given no "map" parameter. That
    // difference does not prevent the match, so the merged instance is bound to a material without
    // the parameter.
    const std::size_t before = here->getMaterialList().size();
    ASSERT_TRUE(here->mergeSceneManager(other, 2, ""));
    EXPECT_EQ(here->getMaterialList().size(), before) << "stone and defaultMaterial both dropped";
    EXPECT_EQ(mergedBody()->getInstanceGeometry(0)->getMaterial(InstanceGeometry::DEFAULT_SYMBOL),
              here->getMaterialWithID("stone"));
    EXPECT_EQ(mergedBody()->getInstanceGeometry(1)->getMaterial(InstanceGeometry::DEFAULT_SYMBOL),
              here->getMaterialWithID("defaultMaterial"));
}

TEST_F(MergeScenes, DroppedImageKeepsTheTextureValue)
{
    // No image was renamed, so the value "img" stays and now refers to this scene's image, whose
    // file is mine.png.
    ASSERT_TRUE(here->mergeSceneManager(other, 4, ""));
    EXPECT_EQ(here->getImageCount(), 1u);
    boost::shared_ptr<Material> bound =
        mergedBody()->getInstanceGeometry(0)->getMaterial(InstanceGeometry::DEFAULT_SYMBOL);
    EXPECT_EQ(bound->getParameterByName("map")->getValue(), "img");
}

TEST_F(MergeScenes, RepeatedLayerNameUsesThisScenesLayer)
{
    // The numbers cross over: "custom" is 6 there and 7 here, "mine" the other way round. Matching
    // by number instead of name would put the copy in 6.
    here->getLayerManager()->addLayer("custom"); // 7 here
    other->getLayerManager()->addLayer("mine");  // 7 there
    ASSERT_TRUE(here->mergeSceneManager(other, 8, ""));
    EXPECT_EQ(mergedBody()->getLayers(), (std::set<int>{0, 4, 7}));
    EXPECT_EQ(here->getLayerManager()->getLayerID("fresh"), 8) << "no layer added";
}

TEST_F(MergeScenes, RepeatedNodeIsDroppedWithItsSubtree)
{
    const std::size_t nodes = here->getNodeArray().size();
    // The incoming root takes the identifier of hereBody, so the very first node compared is the
    // repeated one.
    other->getRoot()->setID("body"); // present here
    ASSERT_TRUE(here->mergeSceneManager(other, 16, ""));
    EXPECT_EQ(here->getNodeArray().size(), nodes);
    EXPECT_TRUE(log.contains("[INFO] Found repeated Node with ID: body. Discarded."));
    EXPECT_TRUE(here->getGeometryManager()->getGeometry("only")) << "the libraries are still merged";
}

TEST_F(MergeScenes, RepeatedChildTakesTheIncomingChildren)
{
    other->getRoot()->setID("body"); // a direct child of here's root
    // Bit 32 matches the incoming root with a direct child of the target that has its identifier
    // and hands the children over to it. For the next level the target is hereBody, which has no
    // child "body", so that node is new; its identifier is taken elsewhere in the scene and gets
    // renamed.
    ASSERT_TRUE(here->mergeSceneManager(other, 32, ""));
    EXPECT_EQ(here->getRoot()->getChildCount(), 1u) << "no copy of the other root";
    ASSERT_EQ(hereBody->getChildCount(), 1u);
    boost::shared_ptr<Node> copy = hereBody->getChildNode(0);
    EXPECT_EQ(copy->getName(), "Body");
    EXPECT_EQ(copy->getID().rfind("body__renamed_VID", 0), 0u) << "not a child of here's body";
    ASSERT_EQ(copy->getChildCount(), 1u);
    EXPECT_EQ(copy->getChildNode(0)->getID(), "arm");
}

TEST_F(MergeScenes, UnderANamedNode)
{
    ASSERT_TRUE(here->mergeSceneManager(other, 0, "body"));
    ASSERT_EQ(hereBody->getChildCount(), 1u);
    EXPECT_EQ(hereBody->getChildNode(0)->getID(), other->getRoot()->getID());

    // An unknown name falls back to the root: the original body plus this copy make two children.
    ASSERT_TRUE(here->mergeSceneManager(other, 0, "no such node"));
    EXPECT_EQ(here->getRoot()->getChildCount(), 2u);
}

TEST_F(MergeScenes, RepeatedMergeRenamesAgain)
{
    ASSERT_TRUE(here->mergeSceneManager(other, 0, ""));
    ASSERT_TRUE(here->mergeSceneManager(other, 0, ""));
    // Child 0 is hereBody; the merges append 1 and 2.
    ASSERT_EQ(here->getRoot()->getChildCount(), 3u);
    boost::shared_ptr<Node> first = here->getRoot()->getChildNode(1);
    boost::shared_ptr<Node> second = here->getRoot()->getChildNode(2);
    EXPECT_EQ(first->getID(), other->getRoot()->getID());
    EXPECT_EQ(second->getID().rfind(other->getRoot()->getID() + "__renamed_VID", 0), 0u);
    EXPECT_NE(first->getChildNode(0)->getID(), second->getChildNode(0)->getID());

    // Each merge gets a clone of its own.
    EXPECT_EQ(first->getChildNode(0)->getInstanceGeometry(0)->getGeometry()->getID(), "shared__renamed__");
    EXPECT_EQ(second->getChildNode(0)->getInstanceGeometry(0)->getGeometry()->getID(),
              "shared__renamed____renamed__");
    EXPECT_EQ(second->getChildNode(0)->getInstanceGeometry(1)->getGeometry()->getID(), "only__renamed__");
    // One mesh to begin with, then "only" and "shared__renamed__" from the first merge, then a
    // clone of each from the second: 1 + 2 + 2 = 5.
    EXPECT_EQ(here->getGeometryManager()->getCount(), 5u);
}

TEST_F(MergeScenes, InstanceOfAGeometryTheOtherSceneNeverRegisteredKeepsItsGeometry)
{
    // "loose" is registered nowhere; "mine" only here, by another object.
    const boost::shared_ptr<Mesh> loose = boost::make_shared<Mesh>("loose", "");
    // Has the identifier of a mesh registered here but is another object. Looking it up by
    // identifier would silently make the copied instance show the wrong mesh.
    const boost::shared_ptr<Mesh> incomingMine = boost::make_shared<Mesh>("mine", "");
    const boost::shared_ptr<Mesh> hereMine = addMesh(here, "mine");
    arm->addInstanceGeometry(instanceOf(loose, otherStone));
    arm->addInstanceGeometry(instanceOf(incomingMine, otherStone));

    EXPECT_TRUE(here->mergeSceneManager(other, 0, ""));
    EXPECT_FALSE(log.contains("[ERROR] Trying to instantiate a non existent Geometry"));
    boost::shared_ptr<Node> copiedArm = here->getNodeByID("arm");
    ASSERT_TRUE(copiedArm);
    ASSERT_EQ(copiedArm->getInstanceGeometryCount(), 2u);
    EXPECT_EQ(copiedArm->getInstanceGeometry(0)->getGeometry(), loose);
    EXPECT_EQ(copiedArm->getInstanceGeometry(1)->getGeometry(), incomingMine) << "not this scene's \"mine\"";
    EXPECT_FALSE(here->getGeometryManager()->getGeometry("loose")) << "nothing is registered for it";
    EXPECT_EQ(here->getGeometryManager()->getGeometry("mine"), hereMine);
    // Registered incoming geometries are mapped as before.
    EXPECT_EQ(mergedBody()->getInstanceGeometry(0)->getGeometry(),
              here->getGeometryManager()->getGeometry("shared__renamed__"));
}

TEST_F(MergeScenes, InstanceWithoutAGeometryIsSkippedAndReported)
{
    arm->addInstanceGeometry(instanceOf(boost::shared_ptr<Mesh>(), otherStone));
    // One bad instance makes the whole call return false, but the merge goes on: the node is
    // created and only the instance is left out.
    EXPECT_FALSE(here->mergeSceneManager(other, 0, ""));
    EXPECT_TRUE(log.contains("[ERROR] Trying to instantiate a non existent Geometry: "));
    boost::shared_ptr<Node> copiedArm = here->getNodeByID("arm");
    ASSERT_TRUE(copiedArm) << "the node is still created";
    EXPECT_EQ(copiedArm->getInstanceGeometryCount(), 0u);
}

TEST_F(MergeScenes, RefusesItselfAndAnEmptyScene)
{
    EventRecorder recorder(events, {"SceneUpdate", "SyncScene"});
    const std::size_t nodes = here->getNodeArray().size();
    // Both refusals come before the first change, as the unchanged nodes, the two materials from
    // the fixture and the empty event list show.
    EXPECT_FALSE(here->mergeSceneManager(here, 0, ""));
    EXPECT_FALSE(here->mergeSceneManager(boost::shared_ptr<SceneManager>(), 0, ""));
    EXPECT_EQ(here->getNodeArray().size(), nodes);
    EXPECT_EQ(here->getMaterialList().size(), 2u);
    EXPECT_EQ(recorder.get().size(), 0u);
}

// The host holds the scene lock around a merge while a controller reads the
// scene on the scene thread.
namespace {
class SceneReader : public velmaris::scene::ISceneController {
public:
    bool isReadOnly() override { return true; }
    void attach(boost::shared_ptr<SceneManager> value) override { scene = value; }
    bool update(boost::posix_time::time_duration) override
    {
        // The weak link is turned into a shared pointer for the length of the pass, so the scene
        // cannot be destroyed while it is read; false is returned once it is gone.
        boost::shared_ptr<SceneManager> locked = scene.lock();
        if (!locked)
            return false;
        float sum = 0.0f;
        // The pass touches nodes, instances, materials, geometries and images, all of which a
        // merge may change, so it must not overlap one.
        for (const boost::shared_ptr<Node>& node : locked->getNodeArray()) {
            sum += node->getCombinedTransformations()(0, 3);
            for (unsigned int i = 0; i < node->getInstanceGeometryCount(); ++i)
                sum += static_cast<float>(node->getInstanceGeometry(i)->getGeometry()->getID().size());
        }
        for (const boost::shared_ptr<Material>& material : locked->getMaterialList())
            sum += static_cast<float>(material->getParametersCount());
        sum += static_cast<float>(locked->getGeometryManager()->getCount() + locked->getImageCount());
        total += sum;
        ++passes;
        return true;
    }
    // Atomic because the test thread polls it while update() counts on the scene thread; total is
    // touched by update() alone.
    std::atomic<int> passes{0};
    float total = 0.0f;

private:
    boost::weak_ptr<SceneManager> scene;
};
} // namespace

TEST_F(MergeScenes, UnderTheSceneLockWhileAControllerRuns)
{
    auto reader = boost::make_shared<SceneReader>();
    here->addSceneController(reader);
    for (int round = 0; round < 10; ++round) {
        // Waits until at least as many passes as the round number have finished, so reads fall
        // between the merges; round 0 does not wait. If update() were never called, the loop would
        // hang in round 1.
        while (reader->passes < round)
            std::this_thread::yield();
        here->lockScene();
        // 63 is 1 + 2 + 4 + 8 + 16 + 32, all the bits at once. EXPECT_TRUE, unlike ASSERT_TRUE,
        // does not return on failure, so unlockScene() is still reached.
        EXPECT_TRUE(here->mergeSceneManager(other, round % 2 == 0 ? 0 : 63, ""));
        here->unlockScene();
    }
    here->stop();
    // The even rounds 0, 2, 4, 6 and 8 each add a copy of the root, five in all, next to body: at
    // least 6. What the odd rounds add is left open.
    EXPECT_GE(here->getRoot()->getChildCount(), 6u);
}
