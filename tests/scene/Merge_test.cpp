#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <boost/make_shared.hpp>

#include "scene/GeometryManager.h"
#include "scene/LayerManager.h"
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
    EXPECT_EQ(here->getGeometry("b"), other->getGeometry("b"));
    EXPECT_TRUE(log.contains("[INFO] Added 1 new geometries"));
}

TEST(MergeGeometries, RepeatedIdentifierIsClonedOrDropped)
{
    LogRecorder log("GeometryManager.log");
    auto here = managerWith({"a"});
    auto other = managerWith({"a"});
    const boost::shared_ptr<IGeometry> ours = here->getGeometry("a");

    EXPECT_EQ(here->mergeGeometries(other, true), IdMap());
    EXPECT_TRUE(log.contains("[INFO] Found repeated geometry ID and discarded new one: a"));
    EXPECT_TRUE(log.contains("[INFO] Added 0 new geometries"));
    EXPECT_EQ(here->getCount(), 1u);

    EXPECT_EQ(here->mergeGeometries(other, false), (IdMap{{"a", "a__renamed__"}}));
    EXPECT_TRUE(log.contains("[INFO] Found repeated geometry ID. Renamed geometry a to a__renamed__"));
    EXPECT_EQ(here->getGeometry("a"), ours);
    auto clone = boost::dynamic_pointer_cast<FakeGeometry>(here->getGeometry("a__renamed__"));
    ASSERT_TRUE(clone);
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
    EXPECT_EQ(here->mergeGeometries(other, false), (IdMap{{"a", "a__renamed____renamed__"}}));
    EXPECT_EQ(here->getCount(), 3u);
}

// An incoming geometry already named like the clone another one would get
// keeps its own name; the clone moves on.
TEST(MergeGeometries, RenameAvoidsIncomingIdentifiers)
{
    auto here = managerWith({"a"});
    auto other = managerWith({"a", "a__renamed__"});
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
    for (bool useExisting : {false, true}) {
        auto here = boost::make_shared<LayerManager>();
        auto other = boost::make_shared<LayerManager>();
        EXPECT_TRUE(here->mergeLayers(other, useExisting).empty()) << useExisting;
        EXPECT_EQ(here->getLayerName(6), "") << "no layer added";
        EXPECT_EQ(here->getLayerID("fresh"), 6);
    }
    EXPECT_EQ(log.count("[INFO] Found repeated Layer ID: hidden and discarded it."), 2u);
}

TEST(MergeLayers, NewNameTakesTheNumberItGetsHere)
{
    LogRecorder log("SceneManager.log");
    auto here = boost::make_shared<LayerManager>();
    here->addLayer("mine"); // 6
    auto other = boost::make_shared<LayerManager>();
    other->addLayer("theirs"); // 6 there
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
    EXPECT_EQ(reuse->mergeLayers(other, true), (std::map<int, int>{{6, 7}}));
    EXPECT_TRUE(log.contains("[INFO] Found repeated Layer ID: x and discarded it."));

    auto rename = boost::make_shared<LayerManager>();
    rename->addLayer("x");             // 6
    rename->addLayer("x__renamed__");  // 7, already taken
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
    const std::vector<boost::shared_ptr<Effect>> incoming = {
        boost::make_shared<Effect>("defaultEffect", "default.cgfx", ""),
        boost::make_shared<Effect>("defaultEffect", "other.cgfx", "O"),
        boost::make_shared<Effect>("fresh", "fresh.cgfx", "F")};
    const IdMap first = here->mergeEffectLibrary(incoming);
    EXPECT_TRUE(log.contains("[INFO] Found repeated Effect ID with same filename. Discarded."));
    ASSERT_EQ(first.size(), 1u);
    const std::string newID = first.at("defaultEffect");
    EXPECT_EQ(newID.rfind("defaultEffect__renamed_VID", 0), 0u) << newID;
    EXPECT_EQ(newID.substr(newID.size() - 2), "__");
    EXPECT_TRUE(log.contains("[INFO] Found repeated Effect ID. Renamed defaultEffect to " + newID));
    EXPECT_TRUE(log.contains("[INFO] Added 2 new effects."));
    ASSERT_TRUE(here->getEffectByID(newID));
    EXPECT_EQ(here->getEffectByID(newID)->getFilename(), "other.cgfx");
    EXPECT_EQ(here->getEffectByID("fresh")->getName(), "F");

    // A second merge renames with a fresh generated identifier.
    const IdMap second = here->mergeEffectLibrary({incoming[1]});
    EXPECT_NE(second.at("defaultEffect"), newID);
}

TEST_F(MergeLibraries, MaterialsAreCopiedAndRepointed)
{
    auto material = boost::make_shared<Material>("stone", "fx");
    material->setTechnique("hq");
    material->addMaterialParameter(boost::make_shared<MaterialParameter>("diffuseMap", "texture", "img"));
    material->addMaterialParameter(boost::make_shared<MaterialParameter>("label", "string", "img"));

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

    EXPECT_TRUE(here->mergeMaterialLibrary({same}, IdMap(), IdMap(), true).empty());
    EXPECT_TRUE(log.contains("[INFO] Found repeated Material ID with same effectID: defaultMaterial. Discarded."));
    EXPECT_EQ(here->getMaterialList().size(), 1u);

    // The effect compared is the re-pointed one.
    EXPECT_TRUE(
        here->mergeMaterialLibrary({otherEffect}, IdMap{{"fx", "defaultEffect"}}, IdMap(), true).empty());
    EXPECT_EQ(here->getMaterialList().size(), 1u);

    const IdMap renamed = here->mergeMaterialLibrary({otherEffect}, IdMap(), IdMap(), true);
    ASSERT_EQ(renamed.size(), 1u);
    const std::string newID = renamed.at("defaultMaterial");
    EXPECT_TRUE(log.contains("[INFO] Found repeated Material ID. Renamed defaultMaterial to " + newID));
    ASSERT_TRUE(here->getMaterialWithID(newID));
    EXPECT_EQ(here->getMaterialWithID(newID)->getEffectID(), "fx");

    const IdMap again = here->mergeMaterialLibrary({same}, IdMap(), IdMap(), false);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_NE(again.at("defaultMaterial"), newID);
    EXPECT_EQ(here->getMaterialList().size(), 3u);
}
