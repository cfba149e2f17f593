/*
 * Checks the scene library's smaller parts without a SceneManager: the geometry and layer
 * registries, materials and their parameters, instances, evaluators and effects. Each test builds
 * its own objects, so no state passes from one to the next. Beside normal calls, many cases feed
 * in an empty pointer, an unknown key or an index past the end, and expect an empty result or an
 * ignored call. StubGeometry stands in for real meshes, and its counters show which calls the
 * GeometryManager passed on.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "scene/material/Effect.h"
#include "scene/material/Evaluator.h"
#include "scene/geometry/GeometryManager.h"
#include "scene/InstanceController.h"
#include "scene/InstanceGeometry.h"
#include "scene/LayerManager.h"
#include "scene/material/Material.h"
#include "support/EventRecorder.h"

using namespace velmaris::scene;
using velmaris::core::event::EventManager;

namespace {
// The smallest geometry: an id and a type, counting normal recalculations.
class StubGeometry : public IGeometry {
public:
    explicit StubGeometry(std::string id, Type type = MESH) : id(std::move(id)), type(type) {}
    std::string getID() override { return id; }
    void setID(std::string v) override { id = std::move(v); }
    std::string getName() override { return ""; }
    void setName(std::string) override {}
    void setType(Type t) override { type = t; }
    Type getType() override { return type; }
    void print() override {}
    // Only id and type are passed on, so the counters of the copy start again at 0.
    boost::shared_ptr<IGeometry> clone() override { return boost::make_shared<StubGeometry>(id, type); }
    Eigen::Vector3f getBVCenter() override { return Eigen::Vector3f::Zero(); }
    Eigen::Vector3f getBVMin() override { return Eigen::Vector3f::Zero(); }
    Eigen::Vector3f getBVMax() override { return Eigen::Vector3f::Zero(); }
    void recalculateVertexNormals() override { ++normals; }
    void subDivide(boost::shared_ptr<Controller>) override { ++subdivisions; }
    std::string id;
    Type type;
    int normals = 0, subdivisions = 0;
};
} // namespace

TEST(GeometryType, Names)
{
    // Plain ints allow values outside the enum: 3 has its own text "Invalid", while 7 and -1 both
    // end in the fallback "Invalid2".
    const std::pair<int, const char*> cases[] = {
        {0, "Convex Mesh"}, {1, "Mesh"}, {2, "Spline"}, {3, "Invalid"}, {7, "Invalid2"}, {-1, "Invalid2"}};
    for (const auto& c : cases)
        EXPECT_EQ(IGeometry::typeToString(static_cast<IGeometry::Type>(c.first)), c.second);
}

TEST(GeometryManager, RegistryByIdentifier)
{
    GeometryManager manager;
    auto first = boost::make_shared<StubGeometry>("b", IGeometry::CONVEX_MESH);
    EXPECT_TRUE(manager.addGeometry(first));
    // The repeated id is refused although the type differs, and the first entry stays: "b" still
    // reports CONVEX_MESH below.
    EXPECT_FALSE(manager.addGeometry(boost::make_shared<StubGeometry>("b")));
    EXPECT_FALSE(manager.addGeometry(boost::shared_ptr<IGeometry>()));
    EXPECT_TRUE(manager.addGeometry(boost::make_shared<StubGeometry>("a")));
    EXPECT_EQ(manager.getCount(), 2u);
    EXPECT_EQ(manager.getGeometry("b"), first);
    EXPECT_FALSE(manager.getGeometry("c"));
    EXPECT_EQ(manager.getGeometryType("b"), IGeometry::CONVEX_MESH);
    EXPECT_EQ(manager.getGeometryType("c"), IGeometry::INVALID);
    // Ids come back sorted, not in the order of adding, since "b" was registered before "a".
    EXPECT_EQ(manager.getIDs(), (std::vector<std::string>{"a", "b"}));

    // getGeometries appends and does not clear: the entry already in the vector stays in front and
    // the two registered geometries follow by id, which makes 3.
    std::vector<boost::shared_ptr<IGeometry>> out{first};
    manager.getGeometries(out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0], first);
    EXPECT_EQ(out[1]->getID(), "a");
}

TEST(GeometryManager, TopologyEventsOnlyForRegisteredGeometries)
{
    auto events = boost::make_shared<EventManager>(false);
    // The recorder must listen before the calls below, because it can only hold events raised
    // after it subscribed.
    velmaris::testing::EventRecorder recorder(events, {"GeometryTopologyUpdate"});
    GeometryManager manager(events);
    auto geometry = boost::make_shared<StubGeometry>("mesh1");
    manager.addGeometry(geometry);
    manager.recalculateVertexNormals("mesh1");
    manager.recalculateVertexNormals("other");
    manager.subDivideGeometry("mesh1", boost::shared_ptr<Controller>());
    manager.subDivideGeometry("other", boost::shared_ptr<Controller>());
    EXPECT_EQ(geometry->normals, 1);
    EXPECT_EQ(geometry->subdivisions, 1);
    // One event comes from the normals and one from the subdivision of "mesh1"; the two calls for
    // "other" raise nothing.
    EXPECT_EQ(recorder.get(), (std::vector<std::pair<std::string, std::string>>(2, {"GeometryTopologyUpdate", "mesh1"})));
}

TEST(LayerManager, DefaultLayersAndNewOnes)
{
    LayerManager layers;
    EXPECT_EQ(layers.getLayerID("hidden"), 0);
    EXPECT_EQ(layers.getLayerID("selected"), 2);
    EXPECT_EQ(layers.getLayerName(5), "post_render");
    // Looking up an unknown name creates the layer. The default layers end at 5, so "mine" becomes
    // 6, and the second lookup finds it again instead of using up 7.
    EXPECT_EQ(layers.getLayerID("mine"), 6);
    EXPECT_EQ(layers.getLayerID("mine"), 6);
    EXPECT_EQ(layers.addLayer(""), 7);
    EXPECT_EQ(layers.getLayerName(7), "");
    // An unknown id gives the same empty text as layer 7, so an empty name does not prove that a
    // layer is missing.
    EXPECT_EQ(layers.getLayerName(99), "");
}

TEST(Material, ParametersNewestFirst)
{
    Material material("m", "e");
    auto p1 = boost::make_shared<MaterialParameter>("shine", "float", "1");
    auto p2 = boost::make_shared<MaterialParameter>("shine", "float", "2");
    material.addMaterialParameter(p1);
    material.addMaterialParameter(p2);
    material.addMaterialParameter(boost::shared_ptr<MaterialParameter>());
    EXPECT_EQ(material.getParametersCount(), 2);
    // The newest parameter goes to the front, so p2 has index 0 and also wins the lookup by name
    // over the older p1.
    EXPECT_EQ(material.getParameterAt(0), p2);
    EXPECT_EQ(material.getParameterAt(1), p1);
    EXPECT_FALSE(material.getParameterAt(2));
    EXPECT_EQ(material.getParameterByName("shine"), p2);
    EXPECT_FALSE(material.getParameterByName("none"));
    EXPECT_EQ(material.toString(), "Material ID: m, Effect ID: e\n Param 0: shine, float, 2\n Param 1: shine, float, 1\n");

    // Empty ids are ignored and the old ones stay, whereas an empty technique is accepted further
    // down and clears the value.
    material.setEffectID("");
    material.setMaterialID("");
    EXPECT_EQ(material.getEffectID(), "e");
    EXPECT_EQ(material.getMaterialID(), "m");
    material.setTechnique("gloss");
    // The copy shares the parameter objects, as the equal p2 pointer shows, but does not take over
    // the technique "gloss".
    const Material copy = material.clone();
    EXPECT_EQ(copy.getTechnique(), "");
    EXPECT_EQ(copy.getParameterAt(0), p2);
    material.setTechnique("");
    EXPECT_EQ(material.getTechnique(), "");
}

TEST(InstanceGeometry, MaterialBindings)
{
    auto geometry = boost::make_shared<StubGeometry>("g");
    auto red = boost::make_shared<Material>("red", "e");
    auto blue = boost::make_shared<Material>("blue", "e");
    InstanceGeometry single(geometry, red);
    EXPECT_EQ(single.getMaterial("velmaris_material"), red);
    EXPECT_EQ(single.getMaterialList().size(), 1u);
    // setMaterial only replaces the material of a symbol that is already bound: an unknown symbol
    // adds no entry, and an empty pointer leaves red in place.
    single.setMaterial("unknown", blue);
    EXPECT_EQ(single.getMaterialMap().size(), 1u);
    single.setMaterial("velmaris_material", boost::shared_ptr<Material>());
    EXPECT_EQ(single.getMaterial("velmaris_material"), red);
    EXPECT_EQ(single.toString(), "Instance Geometry for Geometry with ID: g\n");

    InstanceGeometry mapped(geometry, {{"z", red}, {"a", blue}});
    // The list follows the order of the symbols, so blue under "a" comes before red under "z".
    EXPECT_EQ(mapped.getMaterialList(), (std::vector<boost::shared_ptr<Material>>{blue, red}));
    mapped.setMaterial("z", blue);
    // A material bound to two symbols is listed twice; the list has one entry per symbol.
    EXPECT_EQ(mapped.getMaterialList(), (std::vector<boost::shared_ptr<Material>>{blue, blue}));

    InstanceController controller(boost::make_shared<InstanceGeometry>(geometry, red), boost::shared_ptr<Controller>());
    EXPECT_TRUE(controller.getSkeletons().empty());
    controller.setSkeletons({"root"});
    EXPECT_EQ(controller.getSkeletons(), (std::vector<std::string>{"root"}));
}

TEST(Evaluator, Renders)
{
    Evaluator evaluator;
    EXPECT_EQ(evaluator.getName(), "");
    auto render = boost::make_shared<Render>(boost::shared_ptr<Node>(), std::list<std::string>{"visible"},
                                             boost::make_shared<Material>("m", "e"));
    evaluator.addRender(render);
    evaluator.addRender(boost::shared_ptr<Render>());
    EXPECT_EQ(evaluator.getRendersCount(), 1u);
    EXPECT_EQ(evaluator.getRenderAt(0)->getLayers(), std::list<std::string>{"visible"});
    // With one render the count is 1, and index 1 is the first one past the end.
    EXPECT_FALSE(evaluator.getRenderAt(evaluator.getRendersCount()));

    const Effect effect("A", "B", "");
    EXPECT_EQ(effect.getID(), "A");
    EXPECT_EQ(effect.getFilename(), "B");
    EXPECT_EQ(effect.getName(), "");
}
