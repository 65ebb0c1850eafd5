/*
 * Checks how Services hands out one instance per interface: a provider runs at the first get, and
 * an instance installed with put is served in its place. Two misuses, installing twice and asking
 * for an interface nobody serves, must end the process with a message.
 */
#include "core/Services.h"
#include "platform/sim/SimPlatform.h"

#include <gtest/gtest.h>

#include <memory>

namespace qc::test {
namespace {

struct Greeter {
    virtual ~Greeter() = default;
    virtual int greet() = 0;
};
struct Built final : Greeter {
    // Counts constructions in the test's own variable, which shows when the provider ran.
    explicit Built(int& count) { ++count; }
    int greet() override { return 1; }
};
struct Recorded final : Greeter {
    int greet() override { return 2; }
};

TEST(Services, AProvidedImplementationIsBuiltOnFirstUseOnly) {
    SimPlatform sim;
    Services services(sim.platform());
    int built = 0;
    services.provide<Greeter>([&built](Services&) { return std::make_unique<Built>(built); });
    // find only looks: it returns null and does not run the provider, whereas get does.
    EXPECT_EQ(services.find<Greeter>(), nullptr);
    EXPECT_EQ(built, 0) << "registering builds nothing";
    EXPECT_EQ(services.get<Greeter>().greet(), 1);
    EXPECT_EQ(services.get<Greeter>().greet(), 1);
    EXPECT_EQ(built, 1);
}

TEST(Services, AnInstalledRecorderServesInsteadOfTheProvider) {
    SimPlatform sim;
    Services services(sim.platform());
    int built = 0;
    services.provide<Greeter>([&built](Services&) { return std::make_unique<Built>(built); });
    services.put<Greeter>(std::make_unique<Recorded>());
    EXPECT_EQ(services.get<Greeter>().greet(), 2);
    EXPECT_EQ(built, 0);
}

using ServicesDeathTest = ::testing::Test;

TEST_F(ServicesDeathTest, InstallingOverAnInstanceInUseFailsInEveryBuild) {
    // The block runs in a child process and so builds its own platform and services. The test
    // passes only if that process dies with the given text.
    EXPECT_DEATH(
        {
            SimPlatform sim;
            Services services(sim.platform());
            services.put<Greeter>(std::make_unique<Recorded>());
            services.put<Greeter>(std::make_unique<Recorded>());
        },
        "installed already");
}

TEST_F(ServicesDeathTest, AnInterfaceNobodyServesIsNamed) {
    EXPECT_DEATH(
        {
            SimPlatform sim;
            Services services(sim.platform());
            services.get<Greeter>();
        },
        "nobody serves");
}

} // namespace
} // namespace qc::test
