/*
 * Checks that physics components can be created and filled in by string names, as templates do.
 * The parameterized test looks up a type in TypeRegistry, then a field on it, and compares the
 * recorded field type. The load test goes further: Set writes through a field's address into
 * components of a tree under construction, then one step runs, and the body's mass, constraints,
 * impulse response and ray-cast shape must show the written values.
 */
#include <gtest/gtest.h>

#include "engine/core/Reflection.h"
#include "tests/engine/physics/PhysicsFixture.h"

using namespace eng;

namespace {

struct FieldCase {
    const char* type;
    const char* field;
    // type_index wraps a typeid in a value that can be copied and compared, which a case passed by
    // value needs; std::type_info itself can't be copied.
    std::type_index fieldType;
};

class PhysicsFields : public ::testing::TestWithParam<FieldCase> {};

// Templates set these by name; a shape's base fields are found through "Collider".
TEST_P(PhysicsFields, AreRegisteredForTemplates) {
    const FieldCase fc = GetParam();
    const TypeInfo* t = TypeRegistry::Get().Find(fc.type);
    ASSERT_NE(t, nullptr) << fc.type;
    const FieldInfo* f = t->FindField(fc.field);
    ASSERT_NE(f, nullptr) << fc.type << "." << fc.field;
    EXPECT_EQ(f->type, fc.fieldType);
}

INSTANTIATE_TEST_SUITE_P(PhysicsReflection, PhysicsFields,
                         ::testing::Values(FieldCase{"RigidBody", "mass", typeid(float)},
                                           FieldCase{"RigidBody", "useGravity", typeid(bool)},
                                           FieldCase{"RigidBody", "isKinematic", typeid(bool)},
                                           FieldCase{"RigidBody", "drag", typeid(float)},
                                           FieldCase{"RigidBody", "angularDrag", typeid(float)},
                                           FieldCase{"RigidBody", "freezePositionY", typeid(bool)},
                                           FieldCase{"RigidBody", "freezeRotationX", typeid(bool)},
                                           FieldCase{"RigidBody", "freezeRotationZ", typeid(bool)},
                                           FieldCase{"BoxCollider", "size", typeid(Vec3)},
                                           FieldCase{"BoxCollider", "center", typeid(Vec3)},
                                           FieldCase{"BoxCollider", "isTrigger", typeid(bool)},
                                           FieldCase{"SphereCollider", "radius", typeid(float)},
                                           FieldCase{"SphereCollider", "friction", typeid(float)},
                                           FieldCase{"CapsuleCollider", "height", typeid(float)},
                                           FieldCase{"CapsuleCollider", "direction", typeid(int)},
                                           FieldCase{"CylinderCollider", "radius", typeid(float)},
                                           FieldCase{"CylinderCollider", "bounciness", typeid(float)}));

// T has to match the field's declared type exactly: address gives an untyped pointer and the cast
// checks nothing, which is why mass gets 2.5f and not 2.5. ASSERT_NE returns from Set alone, so
// the calling test goes on after a missing field.
template <class T>
void Set(Component& c, const char* field, T value) {
    const FieldInfo* f = TypeRegistry::Get().Find(c.TypeName())->FindField(field);
    ASSERT_NE(f, nullptr);
    *static_cast<T*>(f->address(c)) = value;
}

// As a template loader does: create by name, set fields on a dormant tree, then bring it to life.
TEST(PhysicsReflectionLoad, FieldsSetBeforeTheBodyEntersTheWorldTakeEffect) {
    test::PhysicsFixture f;
    Scene& scene = f.scene();
    // The writes below go straight to memory and call no setter, so they all come before
    // EndConstruction.
    scene.BeginConstruction();
    GameObject& car = scene.CreateObject("Car");
    car.GetTransform().SetPosition({0, 5, 0});
    Component& body = car.AttachComponent(TypeRegistry::Get().Create("RigidBody"));
    Set(body, "mass", 2.5f);
    Set(body, "useGravity", false);
    Set(body, "freezePositionY", true);
    Set(body, "freezeRotationX", true);
    Component& box = car.AttachComponent(TypeRegistry::Get().Create("BoxCollider"));
    Set(box, "size", Vec3(2, 1, 4));
    Set(box, "center", Vec3(0, 0.5f, 0));
    scene.EndConstruction({&car});
    f.Steps(1);
    auto& rb = static_cast<RigidBody&>(body);
    EXPECT_FLOAT_EQ(rb.mass(), 2.5f);
    EXPECT_EQ(rb.constraints(), RigidBody::FREEZE_POSITION_Y | RigidBody::FREEZE_ROTATION_X);
    // 5 / 2.5 gives 2 on x; y would get the same, but its freeze drops it.
    rb.AddForce({5, 5, 0}, ForceMode::Impulse);
    test::ExpectNear(rb.velocity(), {2, 0, 0});
    RaycastHit hit;
    // No step has run since the impulse, so the box is still straight under the ray.
    ASSERT_TRUE(f.physics.Raycast({0, 20, 0}, {0, -1, 0}, 30, Layers::EVERYTHING, &hit));
    EXPECT_NEAR(hit.point.y, 6, 1e-3f);  // centre 5.5, half height 0.5
}

}  // namespace
