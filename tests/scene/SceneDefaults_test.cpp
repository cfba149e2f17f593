/*
 * Calls SceneManager directly from the test thread and checks its starting state, generated ids,
 * libraries and settings. The Scene fixture gives each test a new scene joined to a synchronous
 * event manager and a recorder, so a test can compare the stored data with the events raised for
 * it. The recorder also holds what the constructor raised, so tests that count their own events
 * clear it first. Ids, libraries and events are linked: adding an entry can reserve its id, raise
 * an event, or both.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "scene/SceneManager.h"
#include "support/EventRecorder.h"

using namespace velmaris::scene;
using velmaris::core::event::EventManager;
using velmaris::testing::EventRecorder;
using velmaris::testing::LogRecorder;

namespace {
// The order of the members matters. They are initialized as declared, so the recorder is listening
// before the SceneManager is built and catches the event from its constructor. Destruction runs
// the other way round, so the fixture lets go of the scene while the recorder and the event
// manager still exist.
struct Scene : ::testing::Test {
    boost::shared_ptr<EventManager> events = boost::make_shared<EventManager>(false);
    EventRecorder recorder{events, {"SceneUpdate", "SceneSurroundingUpdate", "SyncScene"}};
    boost::shared_ptr<SceneManager> scene = boost::make_shared<SceneManager>(events);
};
} // namespace

TEST_F(Scene, NewSceneHasTheDefaults)
{
    EXPECT_EQ(scene->getSceneName(), "DefaultScene");
    EXPECT_EQ(scene->getSceneID(), "defaultSceneID");
    EXPECT_EQ(scene->getMeterUnit(), 1.0f);
    EXPECT_EQ(scene->getUpAxis(), Y_UP);
    ASSERT_EQ(scene->getEffectLibrary().size(), 1u);
    EXPECT_EQ(scene->getEffectLibrary()[0]->getID(), "defaultEffect");
    EXPECT_EQ(scene->getEffectLibrary()[0]->getFilename(), "default.cgfx");
    EXPECT_EQ(scene->getEffectLibrary()[0]->getName(), "");
    ASSERT_EQ(scene->getMaterialList().size(), 1u);
    EXPECT_EQ(scene->getMaterialList()[0]->getEffectID(), "defaultEffect");
    EXPECT_EQ(scene->getLayerManager()->getLayerName(0), "hidden");
    EXPECT_EQ(scene->getLayerManager()->getLayerName(5), "post_render");
    EXPECT_EQ(scene->getImageCount(), 0u);
    EXPECT_TRUE(scene->getClock());
    EXPECT_TRUE(scene->getGeometryManager());
    EXPECT_FALSE(scene->getAnimationManager());
    EXPECT_FALSE(scene->getSurrounding());
    // The constructor's material raised its event.
    EXPECT_EQ(recorder.get(), (std::vector<std::pair<std::string, std::string>>{{"SceneUpdate", "MaterialList"}}));
    // Neither default is a recorded identifier.
    EXPECT_EQ(scene->generateID(), "VID0");
}

TEST_F(Scene, LibraryDumps)
{
    EXPECT_EQ(scene->effectLibraryToString(), "EffectLibrary: (effectID, filename)\ndefaultEffect, default.cgfx\n");
    // The text of a material already ends in a newline and the dump adds another, which leaves a
    // blank line after each material.
    EXPECT_EQ(scene->materialLibraryToString(), "Material ID: defaultMaterial, Effect ID: defaultEffect\n\n");
    auto material = boost::make_shared<Material>("m1", "e1");
    material->addMaterialParameter(boost::make_shared<MaterialParameter>("diffuse", "float4", "1 0 0 1"));
    scene->addMaterial(material);
    scene->addEffect(boost::make_shared<Effect>("e1", "shiny.cgfx", "Shiny"));
    EXPECT_EQ(scene->effectLibraryToString(),
              "EffectLibrary: (effectID, filename)\ndefaultEffect, default.cgfx\ne1, shiny.cgfx\n");
    EXPECT_EQ(scene->materialLibraryToString(), "Material ID: defaultMaterial, Effect ID: defaultEffect\n\n"
                                                "Material ID: m1, Effect ID: e1\n Param 0: diffuse, float4, 1 0 0 1\n\n");
}

TEST_F(Scene, GeneratedIdentifiersSkipRecordedOnes)
{
    EXPECT_EQ(scene->generateID(), "VID0");
    EXPECT_EQ(scene->generateID(), "VID1");
    // Recording an id ahead of the counter makes generateID step over it: VID0 and VID1 are used,
    // VID2 is now taken, so VID3 comes next.
    scene->addID("VID2");
    scene->addID("Node5"); // not a generated form: ignored
    scene->addID("vid7");
    EXPECT_EQ(scene->generateID(), "VID3");
    // The id of the scene goes into the same registry, so VID4 is skipped as well.
    scene->setSceneID("VID4");
    EXPECT_EQ(scene->generateID(), "VID5");
    // The new library replaces the old one, default effect included. The empty pointer is dropped,
    // which leaves 1 entry, and the id of that entry is recorded.
    scene->setEffectLibrary({boost::make_shared<Effect>("VID6", "a.cgfx", ""), boost::shared_ptr<Effect>()});
    EXPECT_EQ(scene->getEffectLibrary().size(), 1u);
    // VID6 belongs to the effect, so the next free id is VID7. The lower-case "vid7" recorded
    // earlier did not reserve it.
    EXPECT_EQ(scene->generateID(), "VID7");
}

TEST_F(Scene, ImagesWithRepeatedIds)
{
    LogRecorder log("SceneManager.log");
    // Drops the event of the default material, so that the counts below come from the image calls
    // alone.
    recorder.clear();
    scene->addImage(boost::make_shared<Image>("tex", "wood.png", ""));
    EXPECT_EQ(recorder.count("SceneUpdate"), 1u);

    // Same id, same file: discarded with a warning, no event.
    scene->addImage(boost::make_shared<Image>("tex", "wood.png", ""));
    EXPECT_EQ(scene->getImageCount(), 1u);
    EXPECT_EQ(log.count("[WARN] adding same image to library with repeated ID. Discarding."), 1u);
    EXPECT_EQ(recorder.count("SceneUpdate"), 1u);

    // Same id, other file: kept under a fresh generated id.
    auto other = boost::make_shared<Image>("tex", "stone.png", "");
    scene->addImage(other);
    ASSERT_EQ(scene->getImageCount(), 2u);
    // The library stores the caller's own object and changes its id in place. A host that
    // remembered "tex" for this image has to read the id again after addImage.
    EXPECT_EQ(other->getID().substr(0, 3), "VID");
    EXPECT_EQ(scene->getImageAt(1), other);
    EXPECT_FALSE(scene->getImageAt(2));
    EXPECT_EQ(recorder.count("SceneUpdate"), 2u);

    scene->addImage(boost::shared_ptr<Image>());
    EXPECT_EQ(scene->getImageCount(), 2u);
}

TEST_F(Scene, ImageByFilenamePrefersTheLastPathComponent)
{
    auto whole = boost::make_shared<Image>("a", "textures/wood.png", "");
    auto last = boost::make_shared<Image>("b", "wood.png", "");
    scene->addImage(whole);
    scene->addImage(last);
    // The part after the last slash is tried first: "textures/wood.png" is cut to "wood.png",
    // which finds `last`, although `whole` matches the full text and was added earlier.
    EXPECT_EQ(scene->getImageByFilename("textures/wood.png"), last);
    EXPECT_EQ(scene->getImageByFilename("wood.png"), last);
    EXPECT_EQ(scene->getImageByFilename("other/textures/wood.png"), last);
    EXPECT_FALSE(scene->getImageByFilename("stone.png"));
    EXPECT_FALSE(scene->getImageByFilename(""));
    scene->setImageLibrary({whole});
    // With `whole` as the only image nothing is stored as "wood.png", so the search falls back to
    // the full text.
    EXPECT_EQ(scene->getImageByFilename("textures/wood.png"), whole);
}

TEST_F(Scene, LookupsAndIndexedAccess)
{
    auto effect = boost::make_shared<Effect>("fx", "dir/fx.cgfx", "");
    scene->addEffect(effect);
    scene->addEffect(boost::make_shared<Effect>("fx", "second.cgfx", ""));
    EXPECT_EQ(scene->getEffectByID("fx"), effect); // first match wins
    EXPECT_EQ(scene->getEffectByFilename("dir/fx.cgfx"), effect);
    // Effects are compared by their full file name, without the shortening used for images, so
    // "fx.cgfx" does not find "dir/fx.cgfx".
    EXPECT_FALSE(scene->getEffectByFilename("fx.cgfx"));
    EXPECT_FALSE(scene->getEffectByID("FX"));
    EXPECT_EQ(scene->getMaterialWithID("defaultMaterial"), scene->getMaterialList()[0]);
    EXPECT_FALSE(scene->getMaterialWithID("none"));

    auto evaluator = boost::make_shared<Evaluator>("main");
    scene->addEvaluator(evaluator);
    scene->addEvaluator(boost::shared_ptr<Evaluator>());
    EXPECT_EQ(scene->getEvaluatorsCount(), 1u);
    EXPECT_EQ(scene->getEvaluatorAt(0), evaluator);
    EXPECT_FALSE(scene->getEvaluatorAt(1));
    scene->removeEvaluator(evaluator);
    EXPECT_EQ(scene->getEvaluatorsCount(), 0u);
    EXPECT_FALSE(scene->getCameraAt(0));
    // The count used as an index is one past the last entry, so the result is empty however many
    // instances there are.
    EXPECT_FALSE(scene->getCameraInstanceAt(scene->getCameraInstanceCount()));
}

TEST_F(Scene, RemovingAnEffectRemovesItsMaterials)
{
    auto effect = boost::make_shared<Effect>("fx", "fx.cgfx", "");
    scene->addEffect(effect);
    scene->addMaterial(boost::make_shared<Material>("m1", "fx"));
    scene->addMaterial(boost::make_shared<Material>("m2", "defaultEffect"));
    scene->addMaterial(boost::make_shared<Material>("m3", "fx"));
    // Materials name their effect by id, and those naming "fx" go with it. m1 and m3 disappear;
    // the default material and m2 use "defaultEffect" and stay, with m2 moving up to index 1.
    scene->removeEffect(effect);
    ASSERT_EQ(scene->getMaterialList().size(), 2u);
    EXPECT_EQ(scene->getMaterialList()[1]->getMaterialID(), "m2");
    EXPECT_EQ(scene->getEffectLibrary().size(), 1u);
    scene->removeEffect(boost::shared_ptr<Effect>());
}

TEST_F(Scene, MaterialLibraryRaisesMaterialList)
{
    recorder.clear();
    scene->addMaterial(boost::make_shared<Material>("m1", "defaultEffect"));
    scene->addMaterial(boost::make_shared<Material>("m1", "defaultEffect")); // repeated ids are kept
    scene->addMaterial(boost::shared_ptr<Material>());
    EXPECT_EQ(scene->getMaterialList().size(), 3u);
    // The three materials are replaced by one. Its id VID0 is recorded on the way in, so the first
    // generated id below is VID1.
    scene->setMaterialList({boost::make_shared<Material>("VID0", "defaultEffect"), boost::shared_ptr<Material>()});
    EXPECT_EQ(scene->getMaterialList().size(), 1u);
    EXPECT_EQ(scene->generateID(), "VID1");
    // Two events come from the two valid adds and one from setMaterialList as a whole; adding an
    // empty pointer raises none.
    EXPECT_EQ(recorder.get(), (std::vector<std::pair<std::string, std::string>>(3, {"SceneUpdate", "MaterialList"})));
}

TEST_F(Scene, Settings)
{
    // A negative unit is refused and the old 1.0 stays, but zero is accepted.
    scene->setMeterUnit(-1.0f);
    EXPECT_EQ(scene->getMeterUnit(), 1.0f);
    scene->setMeterUnit(0.0f);
    EXPECT_EQ(scene->getMeterUnit(), 0.0f);
    // The axis is stored without a range check, so a value outside the enum comes back unchanged.
    scene->setUpAxis(static_cast<UpAxis>(7));
    EXPECT_EQ(static_cast<int>(scene->getUpAxis()), 7);
    scene->setSceneName("Shelf");
    EXPECT_EQ(scene->getSceneName(), "Shelf");

    auto clock = scene->getClock();
    // An empty pointer does not remove the clock; the current one stays in use. The geometry
    // manager below follows the same rule.
    scene->setClock(boost::shared_ptr<velmaris::core::system::IClock>());
    EXPECT_EQ(scene->getClock(), clock);

    auto geometries = boost::make_shared<GeometryManager>();
    scene->setGeometryManager(geometries);
    scene->setGeometryManager(boost::shared_ptr<GeometryManager>());
    EXPECT_EQ(scene->getGeometryManager(), geometries);
    // This manager was built without an event manager and received the scene's own when it was
    // set.
    EXPECT_EQ(geometries->getEventManager(), events);
}

TEST_F(Scene, Surrounding)
{
    recorder.clear();
    auto sky = boost::make_shared<Image>("sky", "sky.hdr", "");
    scene->setSurrounding(sky);
    scene->setSurrounding(sky); // already in the library: not added twice
    EXPECT_EQ(scene->getImageCount(), 1u);
    EXPECT_EQ(scene->getSurrounding(), sky);
    scene->setSurrounding(boost::shared_ptr<Image>());
    EXPECT_FALSE(scene->getSurrounding());
    // The first call adds the image and then announces the surrounding. The repeated call and the
    // clearing call each announce the surrounding again, but leave the library alone, which gives
    // one SceneUpdate and three SceneSurroundingUpdate events.
    EXPECT_EQ(recorder.types(),
              (std::vector<std::string>{"SceneUpdate", "SceneSurroundingUpdate", "SceneSurroundingUpdate",
                                        "SceneSurroundingUpdate"}));
}

TEST_F(Scene, AnimationsLibraryOperations)
{
    scene->addAnimation(boost::shared_ptr<Animation>());
    EXPECT_TRUE(scene->getAnimationsLibrary().empty());
    // The library is empty, so neither the index 3 nor the removal of all entries has anything to
    // act on, and both must return normally.
    scene->removeAnimation(3);
    scene->removeAllAnimations();
    EXPECT_TRUE(scene->getAnimationsLibrary().empty());
}
