// The map pays through the resources service; without one only free things can be had.

#include "services/game_clock.hpp"
#include "services/resources.hpp"
#include "services/services.hpp"
#include "tests/support/service_env.hpp"
#include "world/funds.hpp"

namespace jv::test {
namespace {

class FundsTest : public ServicesTest {};

TEST_F(FundsTest, PaysAndRefundsThroughTheResources) {
    EXPECT_TRUE(Funds::spend(0.0));
    EXPECT_FALSE(Funds::spend(10.0));  // no service yet
    EXPECT_FALSE(Funds::can_afford(10.0));
    start_services();
    EXPECT_TRUE(Funds::can_afford(500.0));
    EXPECT_FALSE(Funds::can_afford(500.5));
    EXPECT_TRUE(Funds::spend(120.0));
    EXPECT_FALSE(Funds::spend(1000.0));
    Funds::add(30.0);
    Funds::add(-30.0);
    EXPECT_DOUBLE_EQ(money().merit_funds, 410.0);
    clock().advance_hours(18);  // the day ends: the refund counted as income
    EXPECT_DOUBLE_EQ(money().income_per_day(), 30.0);
}

}  // namespace
}  // namespace jv::test
