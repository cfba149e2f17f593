/*
 * Fixes the starting values, setters and lookup rules of the physics classes and of the physics
 * libraries in SceneManager. The objects form a chain: a scene lists model instances, a model
 * holds rigid bodies and constraints, a body lists shapes, and a constraint joins two attachments
 * that may each name a body. The links are shared pointers, so the tests compare pointers rather
 * than contents. What a setter does with an empty pointer differs from class to class: some ignore
 * it, some clear the member, and the lists of a model store it.
 */
#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "scene/geometry/IGeometry.h"
#include "scene/InstanceGeometry.h"
#include "scene/Node.h"
#include "scene/physics/PhysicsAttachment.h"
#include "scene/physics/PhysicsInstanceModel.h"
#include "scene/physics/PhysicsInstanceRigidBody.h"
#include "scene/physics/PhysicsInstanceRigidConstraint.h"
#include "scene/physics/PhysicsMaterial.h"
#include "scene/physics/PhysicsModel.h"
#include "scene/physics/PhysicsRigidBody.h"
#include "scene/physics/PhysicsRigidConstraint.h"
#include "scene/physics/PhysicsScene.h"
#include "scene/physics/PhysicsShape.h"
#include "scene/SceneManager.h"
#include "scene/physics/ShapeBox.h"
#include "scene/physics/ShapeCapsule.h"
#include "scene/physics/ShapeCylinder.h"
#include "scene/physics/ShapePlane.h"
#include "scene/physics/ShapeSphere.h"
#include "scene/physics/ShapeTaperedCapsule.h"
#include "scene/physics/ShapeTaperedCylinder.h"

using namespace velmaris::scene;

namespace {
// Tests that use this look at the identifier or the pointer. The three coefficients are fillers;
// the values of a PhysicsMaterial are checked on their own below.
boost::shared_ptr<PhysicsMaterial> material(const std::string& id)
{
    return boost::make_shared<PhysicsMaterial>(id, "", 0.1f, 0.2f, 0.3f);
}

// The axis is left out, because a rotation by angle 0 is the identity whatever its axis. The
// matrix check covers what the placement really does.
void expectIdentityPlacement(const Eigen::Translation3f& translation, const Eigen::AngleAxisf& rotation)
{
    EXPECT_EQ(translation.vector(), Eigen::Vector3f::Zero());
    EXPECT_EQ(rotation.angle(), 0.0f);
    EXPECT_TRUE(rotation.toRotationMatrix().isApprox(Eigen::Matrix3f::Identity()));
}
} // namespace

TEST(PhysicsScene, DefaultsAndSetters)
{
    PhysicsScene scene;
    EXPECT_EQ(scene.getID(), "");
    EXPECT_EQ(scene.getName(), "");
    EXPECT_EQ(scene.getGravity(), Eigen::Vector3f(0.0f, 0.0f, -9.81f));
    EXPECT_EQ(scene.getTimeStep(), 0.016666668f);
    EXPECT_TRUE(scene.getInstancedModels().empty());

    scene.setId("ps");
    scene.setName("world");
    scene.setGravity(Eigen::Vector3f(0.0f, -1.0f, 0.0f));
    scene.setTimeStep(0.01f);
    auto model = boost::make_shared<PhysicsModel>("m", "");
    // A model instance can be made without a node, which is enough for a scene to list it.
    std::vector<boost::shared_ptr<PhysicsInstanceModel>> instances{
        boost::make_shared<PhysicsInstanceModel>(model, boost::shared_ptr<Node>())};
    scene.setInstancedModels(instances);
    EXPECT_EQ(scene.getID(), "ps");
    EXPECT_EQ(scene.getName(), "world");
    EXPECT_EQ(scene.getGravity(), Eigen::Vector3f(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(scene.getTimeStep(), 0.01f);
    ASSERT_EQ(scene.getInstancedModels().size(), 1u);
    EXPECT_EQ(scene.getInstancedModels()[0]->getPhysicsModel(), model);

    PhysicsScene named("id", "name");
    EXPECT_EQ(named.getID(), "id");
    EXPECT_EQ(named.getName(), "name");
}

TEST(PhysicsShape, DefaultsAndWhichEmptyPointersAreIgnored)
{
    PhysicsShape shape;
    EXPECT_FALSE(shape.getShape());
    EXPECT_FALSE(shape.getInstanceGeometry());
    EXPECT_FALSE(shape.getPhysicsMaterial());
    EXPECT_FALSE(shape.getHollow());
    // A new shape reports -1 for mass and density, unlike PhysicsRigidBody, whose mass starts at
    // 0. Code that reads both must not expect the same default.
    EXPECT_EQ(shape.getMass(), -1.0f);
    EXPECT_EQ(shape.getDensity(), -1.0f);
    expectIdentityPlacement(shape.getTranslation(), shape.getRotation());
    // Checked apart from the helper: Eigen expects an axis of unit length even when the angle is
    // 0, so a zero vector would not do as a default.
    EXPECT_EQ(shape.getRotation().axis(), Eigen::Vector3f::UnitX());

    auto sphere = boost::make_shared<ShapeSphere>(2.0f);
    auto instance = boost::make_shared<InstanceGeometry>(boost::shared_ptr<IGeometry>(), boost::shared_ptr<Material>());
    auto mat = material("pm");
    shape.setShape(sphere);
    shape.setInstanceGeometry(instance);
    shape.setPhysicsMaterial(mat);
    // The two empty pointers leave shape and instance geometry as they were, so these can be
    // replaced but not removed through their setters. The material setter below differs and clears
    // its member.
    shape.setShape(boost::shared_ptr<IPhysicsShape>());
    shape.setInstanceGeometry(boost::shared_ptr<InstanceGeometry>());
    EXPECT_EQ(shape.getShape(), sphere);
    EXPECT_EQ(shape.getInstanceGeometry(), instance);
    EXPECT_EQ(shape.getPhysicsMaterial(), mat);
    shape.setPhysicsMaterial(boost::shared_ptr<PhysicsMaterial>());
    EXPECT_FALSE(shape.getPhysicsMaterial());

    shape.setHollow(true);
    shape.setMass(3.0f);
    shape.setDensity(0.5f);
    shape.setTranslation(Eigen::Translation3f(1.0f, 2.0f, 3.0f));
    shape.setRotation(Eigen::AngleAxisf(0.5f, Eigen::Vector3f::UnitZ()));
    EXPECT_TRUE(shape.getHollow());
    EXPECT_EQ(shape.getMass(), 3.0f);
    EXPECT_EQ(shape.getDensity(), 0.5f);
    EXPECT_EQ(shape.getTranslation().vector(), Eigen::Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(shape.getRotation().angle(), 0.5f);
    EXPECT_EQ(shape.getRotation().axis(), Eigen::Vector3f::UnitZ());
}

TEST(PhysicsShape, TypesOfTheShapes)
{
    const Eigen::Vector2f r(1.0f, 2.0f);
    // The types are compared as plain numbers, so moving an enumerator or inserting one before the
    // last fails here, even if each class still returns the right name.
    const std::pair<boost::shared_ptr<IPhysicsShape>, int> cases[] = {
        {boost::make_shared<ShapePlane>(Eigen::Vector4f(0.0f, 1.0f, 0.0f, 0.0f)), 0},
        {boost::make_shared<ShapeBox>(Eigen::Vector3f(1.0f, 1.0f, 1.0f)), 1},
        {boost::make_shared<ShapeSphere>(1.0f), 2},
        {boost::make_shared<ShapeCylinder>(2.0f, r), 3},
        {boost::make_shared<ShapeTaperedCylinder>(2.0f, r, r), 4},
        {boost::make_shared<ShapeCapsule>(2.0f, r), 5},
        {boost::make_shared<ShapeTaperedCapsule>(2.0f, r, r), 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<int>(c.first->getType()), c.second);
}

TEST(PhysicsRigidBody, ShapesAndMaterial)
{
    PhysicsRigidBody body("b", "box", true);
    EXPECT_EQ(body.getID(), "b");
    EXPECT_EQ(body.getName(), "box");
    EXPECT_EQ(body.getMass(), 0.0f);
    EXPECT_TRUE(body.isDynamic());
    EXPECT_FALSE(body.getPhysicsMaterial());
    EXPECT_EQ(body.getShapeCount(), 0u);

    auto first = boost::make_shared<PhysicsShape>();
    auto second = boost::make_shared<PhysicsShape>();
    body.addShape(first);
    // The empty shape is dropped, so the next one lands at index 1 and the count is 2 after three
    // calls.
    body.addShape(boost::shared_ptr<PhysicsShape>());
    body.addShape(second);
    ASSERT_EQ(body.getShapeCount(), 2u);
    EXPECT_EQ(body.getShapesLibrary()[0], first);
    EXPECT_EQ(body.getShapesLibrary()[1], second);
    // Replaces the list instead of adding to it: two shapes were there before, one is left.
    body.setShapesLibrary({second});
    ASSERT_EQ(body.getShapeCount(), 1u);
    EXPECT_EQ(body.getShapesLibrary()[0], second);

    auto mat = material("pm");
    body.setPhysicsMaterial(mat);
    // Ignored, so the body keeps its material. PhysicsShape does the opposite with the same call.
    body.setPhysicsMaterial(boost::shared_ptr<PhysicsMaterial>());
    EXPECT_EQ(body.getPhysicsMaterial(), mat);

    body.setName("crate");
    body.setMass(12.5f);
    body.setDynamic(false);
    EXPECT_EQ(body.getName(), "crate");
    EXPECT_EQ(body.getMass(), 12.5f);
    EXPECT_FALSE(body.isDynamic());
}

TEST(PhysicsModel, LookupsTakeTheFirstExactMatch)
{
    PhysicsModel model("m", "model");
    // Two bodies share an identifier so that their order decides the lookup. The checks compare
    // pointers, which is what tells the two apart.
    auto a = boost::make_shared<PhysicsRigidBody>("body", "first", true);
    auto b = boost::make_shared<PhysicsRigidBody>("body", "second", true);
    auto c = boost::make_shared<PhysicsRigidBody>("other", "", false);
    // An empty entry handed over by a loader is passed over, not dereferenced.
    model.setRigidBodyLibrary({boost::shared_ptr<PhysicsRigidBody>(), a, b, c});
    // The empty entry is kept and counted, unlike in PhysicsRigidBody::addShape or the material
    // and model libraries of SceneManager, which drop it. Whoever walks this list has to test each
    // entry.
    EXPECT_EQ(model.getRigidBodyLibrary().size(), 4u);
    EXPECT_EQ(model.getRigidBodyById("body"), a);
    EXPECT_EQ(model.getRigidBodyById("other"), c);
    // Identifiers are compared with their case.
    EXPECT_FALSE(model.getRigidBodyById("Body"));
    EXPECT_FALSE(model.getRigidBodyById(""));

    auto j1 = boost::make_shared<PhysicsRigidConstraint>("joint", "first", true, false);
    auto j2 = boost::make_shared<PhysicsRigidConstraint>("joint", "second", true, false);
    model.setRigidConstraintLibrary({j1, boost::shared_ptr<PhysicsRigidConstraint>(), j2});
    EXPECT_EQ(model.getRigidConstraintById("joint"), j1);
    // This is the name of j1, not its identifier, so the lookup finds nothing.
    EXPECT_FALSE(model.getRigidConstraintById("first"));
    EXPECT_FALSE(model.getRigidConstraintById("none"));

    model.setName("renamed");
    EXPECT_EQ(model.getID(), "m");
    EXPECT_EQ(model.getName(), "renamed");
}

TEST(PhysicsRigidConstraint, AttachmentsAndLimits)
{
    // The two flags get different values, so swapping enabled and interpenetrate would show.
    PhysicsRigidConstraint constraint("hinge", "door", false, true);
    EXPECT_EQ(constraint.getSid(), "hinge");
    EXPECT_EQ(constraint.getName(), "door");
    EXPECT_FALSE(constraint.isEnabled());
    EXPECT_TRUE(constraint.allowInterpenetrate());
    EXPECT_FALSE(constraint.getAttachment());
    EXPECT_FALSE(constraint.getRefAttachment());
    EXPECT_EQ(constraint.getLinearTranslationMin(), Eigen::Vector3f::Zero());
    EXPECT_EQ(constraint.getLinearTranslationMax(), Eigen::Vector3f::Zero());
    EXPECT_EQ(constraint.getLinearRotationMin(), Eigen::Vector3f::Zero());
    EXPECT_EQ(constraint.getLinearRotationMax(), Eigen::Vector3f::Zero());

    // The vectors go in as translation minimum and maximum, then rotation minimum and maximum.
    // Twelve different numbers make an exchange visible: (7, 8, 9) has to come back as the
    // rotation minimum.
    constraint.setLinearlimits(Eigen::Vector3f(1, 2, 3), Eigen::Vector3f(4, 5, 6), Eigen::Vector3f(7, 8, 9),
                               Eigen::Vector3f(10, 11, 12));
    EXPECT_EQ(constraint.getLinearTranslationMin(), Eigen::Vector3f(1, 2, 3));
    EXPECT_EQ(constraint.getLinearTranslationMax(), Eigen::Vector3f(4, 5, 6));
    EXPECT_EQ(constraint.getLinearRotationMin(), Eigen::Vector3f(7, 8, 9));
    EXPECT_EQ(constraint.getLinearRotationMax(), Eigen::Vector3f(10, 11, 12));

    // One frame names a body and the other does not; the constraint accepts both kinds.
    auto frame = boost::make_shared<PhysicsAttachment>(boost::make_shared<PhysicsRigidBody>("b", "", true));
    auto refFrame = boost::make_shared<PhysicsAttachment>();
    constraint.setAttachment(frame);
    constraint.setRefAttachment(refFrame);
    EXPECT_EQ(constraint.getAttachment(), frame);
    EXPECT_EQ(constraint.getRefAttachment(), refFrame);
    // An empty pointer detaches here instead of being ignored, so both sides can go back to having
    // no attachment, as after construction.
    constraint.setAttachment(boost::shared_ptr<PhysicsAttachment>());
    constraint.setRefAttachment(boost::shared_ptr<PhysicsAttachment>());
    EXPECT_FALSE(constraint.getAttachment());
    EXPECT_FALSE(constraint.getRefAttachment());
}

TEST(PhysicsAttachment, StartsAtTheBodyFrame)
{
    PhysicsAttachment detached;
    EXPECT_FALSE(detached.getAttachment());
    expectIdentityPlacement(detached.getTranslate(), detached.getRotation());

    auto body = boost::make_shared<PhysicsRigidBody>("b", "", true);
    PhysicsAttachment attachment(body);
    EXPECT_EQ(attachment.getAttachment(), body);
    attachment.setTranslate(Eigen::Translation3f(0.0f, 1.0f, 0.0f));
    attachment.setRotation(Eigen::AngleAxisf(1.0f, Eigen::Vector3f::UnitY()));
    EXPECT_EQ(attachment.getTranslate().vector(), Eigen::Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(attachment.getRotation().angle(), 1.0f);
    EXPECT_EQ(attachment.getRotation().axis(), Eigen::Vector3f::UnitY());
    // The empty pointer is stored, so readers of getAttachment have to expect that there is no
    // body.
    attachment.setAttachment(boost::shared_ptr<PhysicsRigidBody>());
    EXPECT_FALSE(attachment.getAttachment());
}

TEST(PhysicsMaterial, ValuesInConstructorOrder)
{
    // Restitution comes first, then static and dynamic friction. All three are floats, so the
    // compiler accepts a wrong order and only different values reveal it.
    PhysicsMaterial mat("pm", "rubber", 0.5f, 0.6f, 0.4f);
    EXPECT_EQ(mat.getID(), "pm");
    EXPECT_EQ(mat.getName(), "rubber");
    EXPECT_EQ(mat.getRestitution(), 0.5f);
    EXPECT_EQ(mat.getStaticFriction(), 0.6f);
    EXPECT_EQ(mat.getDynamicFriction(), 0.4f);
    mat.setName("ice");
    mat.setRestitution(0.1f);
    mat.setStaticFriction(0.05f);
    mat.setDynamicFriction(0.02f);
    EXPECT_EQ(mat.getName(), "ice");
    EXPECT_EQ(mat.getRestitution(), 0.1f);
    EXPECT_EQ(mat.getStaticFriction(), 0.05f);
    EXPECT_EQ(mat.getDynamicFriction(), 0.02f);
}

TEST(PhysicsInstances, HoldWhatTheyInstance)
{
    auto model = boost::make_shared<PhysicsModel>("m", "");
    auto body = boost::make_shared<PhysicsRigidBody>("b", "", true);
    auto constraint = boost::make_shared<PhysicsRigidConstraint>("c", "", true, false);

    PhysicsInstanceRigidBody instanceBody(body, boost::shared_ptr<Node>());
    EXPECT_EQ(instanceBody.getBody(), body);
    EXPECT_FALSE(instanceBody.getTarget());

    PhysicsInstanceRigidConstraint instanceConstraint(constraint, "ic", "icName");
    EXPECT_EQ(instanceConstraint.getConstraint(), constraint);
    EXPECT_EQ(instanceConstraint.getSid(), "ic");
    EXPECT_EQ(instanceConstraint.getName(), "icName");

    PhysicsInstanceModel instanceModel(model, boost::shared_ptr<Node>());
    EXPECT_EQ(instanceModel.getPhysicsModel(), model);
    EXPECT_TRUE(instanceModel.getInstancedRigidBodies().empty());
    EXPECT_TRUE(instanceModel.getInstancedRigidConstraint().empty());
    // Copying an instance copies its pointer, so the copy refers to the same body, as the check on
    // getBody below shows.
    auto ib = boost::make_shared<PhysicsInstanceRigidBody>(instanceBody);
    auto ic = boost::make_shared<PhysicsInstanceRigidConstraint>(instanceConstraint);
    instanceModel.setInstancedRigidBodies({ib});
    instanceModel.setInstancedRigidConstraints({ic});
    ASSERT_EQ(instanceModel.getInstancedRigidBodies().size(), 1u);
    ASSERT_EQ(instanceModel.getInstancedRigidConstraint().size(), 1u);
    EXPECT_EQ(instanceModel.getInstancedRigidBodies()[0]->getBody(), body);
    EXPECT_EQ(instanceModel.getInstancedRigidConstraint()[0]->getConstraint(), constraint);
    // An empty list clears the instances; nothing is merged with the earlier list.
    instanceModel.setInstancedRigidBodies({});
    EXPECT_TRUE(instanceModel.getInstancedRigidBodies().empty());
}

TEST(ScenePhysicsLibraries, ReplaceRecordIdentifiersAndFindById)
{
    auto scene = boost::make_shared<SceneManager>();
    auto m0 = material("VID0");
    auto m1 = material("steel");
    auto m1b = material("steel");
    // Four entries go in and three stay: the empty one is dropped, while the second "steel" is
    // kept but hidden behind the first, as the lookup takes the first match.
    scene->setPhysicsMaterialLibrary({m0, boost::shared_ptr<PhysicsMaterial>(), m1, m1b});
    ASSERT_EQ(scene->getPhysicsMaterialLibrary().size(), 3u);
    EXPECT_EQ(scene->getPhysicsMaterialById("steel"), m1);
    EXPECT_EQ(scene->getPhysicsMaterialById("VID0"), m0);
    EXPECT_FALSE(scene->getPhysicsMaterialById("Steel"));

    auto model = boost::make_shared<PhysicsModel>("VID1", "");
    scene->setPhysicsModelLibrary({boost::shared_ptr<PhysicsModel>(), model});
    ASSERT_EQ(scene->getPhysicsModelLibrary().size(), 1u);
    EXPECT_EQ(scene->getPhysicsModelById("VID1"), model);
    EXPECT_FALSE(scene->getPhysicsModelById("m"));

    // Physics scenes record no identifiers: "VID3" stays free.
    auto physicsScene = boost::make_shared<PhysicsScene>("VID3", "");
    scene->setPhysicsSceneLibrary({physicsScene});
    EXPECT_EQ(scene->getPhysicsSceneById("VID3"), physicsScene);
    EXPECT_FALSE(scene->getPhysicsSceneById("VID4"));

    // VID0 was recorded with the materials and VID1 with the models, so the generator passes over
    // both and starts at VID2.
    EXPECT_EQ(scene->generateID(), "VID2");
    EXPECT_EQ(scene->generateID(), "VID3");

    // Replacing drops what was there.
    scene->setPhysicsMaterialLibrary({m1b});
    // With m1 gone, the lookup reaches m1b, the duplicate that was hidden before.
    EXPECT_EQ(scene->getPhysicsMaterialById("steel"), m1b);
    EXPECT_FALSE(scene->getPhysicsMaterialById("VID0"));
}

TEST(PhysicsInstances, KeepTheirNodesAlive)
{
    auto scene = boost::make_shared<SceneManager>();
    auto parent = boost::make_shared<Node>(scene);
    auto target = boost::make_shared<Node>(scene);
    // Weak pointers watch the nodes without keeping them alive. After the resets below the test
    // has no strong reference of its own, so the nodes survive only if someone else holds one.
    boost::weak_ptr<Node> parentWatch = parent, targetWatch = target;
    PhysicsInstanceModel instanceModel(boost::make_shared<PhysicsModel>("m", ""), parent);
    PhysicsInstanceRigidBody instanceBody(boost::make_shared<PhysicsRigidBody>("b", "", true), target);
    parent.reset();
    target.reset();
    EXPECT_FALSE(parentWatch.expired());
    // Asserted rather than expected, because lock() on an expired pointer gives an empty one and
    // the comparison below would then say little.
    ASSERT_FALSE(targetWatch.expired());
    EXPECT_EQ(instanceBody.getTarget(), targetWatch.lock());
}
