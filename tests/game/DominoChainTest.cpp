// Domino lines pushed by the ball fall end to end with the recommended
// set-up, and within the margins around each of its values.
#include "game/DominoSetup.h"
#include "tests/engine/physics/PhysicsScenario.h"

namespace physicstest {
namespace {

// Steers the ball as the game does: its velocity is set every frame; on
// touching a domino its speed becomes 0 and its mass 0.1.
class BallDriver : public Behaviour {
public:
    float speed = DominoSetup::kBallSpeed;
    void update() override { getComponent<Rigidbody>()->setVelocity(Vec3{0, 0, 1} * speed); }
    void onCollisionEnter(const Collision& c) override {
        if (!c.gameObject->compareTag("Dom")) return;
        speed = 0;
        getComponent<Rigidbody>()->mass = 0.1f;
    }
};

// Counts dominoes leaving the detector volume.
class Detector : public Behaviour {
public:
    std::vector<double> exits;
    std::map<std::string, int> exitsOf;
    void onTriggerExit(Collider& other) override {
        if (!other.gameObject().compareTag("Dom")) return;
        exits.push_back(world().time().time());
        ++exitsOf[other.gameObject().name()];
    }
};

struct ChainCase {
    const char* name;
    int count;
    float spacing = DominoSetup::kSpacing;
    float friction = DominoSetup::kFriction;
    float ballSpeed = DominoSetup::kBallSpeed;
    float ballOffsetX = 0;  // off the line's centre
};

class DominoChain : public PhysicsScenario, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(DominoChain, FallsEndToEnd) {
    const ChainCase& c = GetParam();
    floor(c.friction);
    std::vector<GameObject*> dominoes;
    for (int i = 0; i < c.count; ++i) {
        GameObject& d = object("Dom" + std::to_string(i), {0, DominoSetup::kHeight / 2, 1.0f + i * c.spacing});
        d.setTag("Dom");
        DominoSetup::makeDomino(d);
        d.getComponent<BoxCollider>()->friction = c.friction;
        dominoes.push_back(&d);
    }
    float length = (c.count - 1) * c.spacing;
    GameObject& detectorObject = object("Detector", {0, (DominoSetup::kDetectorBottom + DominoSetup::kDetectorTop) / 2,
                                                     1.0f + length / 2});
    box(detectorObject, {2, DominoSetup::kDetectorTop - DominoSetup::kDetectorBottom, length + 2}, true);
    Detector& detector = detectorObject.addComponent<Detector>();

    simulate(2.5);  // the level stands still while the player aims: every domino settles
    for (GameObject* d : dominoes) ASSERT_EQ(d->getComponent<Rigidbody>()->rest(), Rigidbody::Rest::Settled) << d->name();
    GameObject& ball = object("Ball", {c.ballOffsetX, DominoSetup::kBallRadius, -0.5f});
    DominoSetup::makeBall(ball);
    ball.getComponent<SphereCollider>()->friction = c.friction;
    ball.addComponent<BallDriver>().speed = c.ballSpeed;
    double release = world.time().time();

    double limit = release + 5 + c.count * 0.5;
    while (world.time().time() < limit && int(detector.exits.size()) < c.count) simulate(0.5);
    simulate(1);

    int standing = 0;
    for (GameObject* d : dominoes) {
        if (!DominoSetup::isFallen(d->transform())) {
            ++standing;
            ADD_FAILURE() << d->name() << " stands, tilted " << DominoSetup::tiltDegrees(d->transform()) << " degrees";
        }
    }
    EXPECT_EQ(standing, 0);
    // Most come to rest leaning on the next one rather than lying flat.
    int leaning = 0;
    for (GameObject* d : dominoes) leaning += DominoSetup::tiltDegrees(d->transform()) < 80.0f ? 1 : 0;
    EXPECT_GT(leaning, c.count / 2);
    EXPECT_EQ(int(detector.exits.size()), c.count);
    for (GameObject* d : dominoes) EXPECT_EQ(detector.exitsOf[d->name()], 1) << d->name();
    // The level's own rules: the first domino out within 2 s of the release,
    // and never 2 s without a further one.
    ASSERT_FALSE(detector.exits.empty());
    EXPECT_LT(detector.exits.front() - release, 2.0);
    for (size_t i = 1; i < detector.exits.size(); ++i)
        EXPECT_LT(detector.exits[i] - detector.exits[i - 1], 2.0) << "the chain stalls after exit " << i;

    // The fallen line leaves the simulation, and none of it hangs in the air:
    // woken, every domino stays where it settled (within 3 cm: the first one
    // leans on the ball, which its script holds still frame by frame).
    auto settled = [&] {
        return std::count_if(dominoes.begin(), dominoes.end(),
                             [](GameObject* d) { return d->getComponent<Rigidbody>()->rest() == Rigidbody::Rest::Settled; });
    };
    for (int i = 0; i < 10 && settled() < c.count; ++i) simulate(0.5);
    EXPECT_EQ(settled(), c.count);
    std::vector<std::pair<Vec3, float>> poses;
    for (GameObject* d : dominoes) {
        poses.emplace_back(d->transform().position(), DominoSetup::tiltDegrees(d->transform()));
        d->getComponent<Rigidbody>()->wakeUp();
    }
    simulate(1);
    for (size_t i = 0; i < dominoes.size(); ++i) {
        EXPECT_LT((dominoes[i]->transform().position() - poses[i].first).length(), 0.03f) << dominoes[i]->name();
        EXPECT_NEAR(DominoSetup::tiltDegrees(dominoes[i]->transform()), poses[i].second, 1.5f) << dominoes[i]->name();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tuning, DominoChain,
    ::testing::Values(ChainCase{"line40", 40}, ChainCase{"line150", 150}, ChainCase{"close", 40, 0.4f},
                      ChainCase{"wide", 40, 0.7f}, ChainCase{"slippery", 40, DominoSetup::kSpacing, 0.5f},
                      ChainCase{"grippy", 40, DominoSetup::kSpacing, 0.8f},
                      ChainCase{"slow", 40, DominoSetup::kSpacing, DominoSetup::kFriction, 2.0f},
                      ChainCase{"offCentre", 40, DominoSetup::kSpacing, DominoSetup::kFriction, 4.0f, 0.1f},
                      ChainCase{"fast", 40, DominoSetup::kSpacing, DominoSetup::kFriction, 8.0f}),
    [](const ::testing::TestParamInfo<ChainCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace physicstest
