/*
 * Checks the shared QorUiTicker singleton and the test clock. The ticker's timer runs exactly
 * while it has clients, and a client added twice counts once. Changes made by clients during a
 * tick apply as each test expects, and a TestClock advance drives both UiClock time and the ticks.
 * Every test removes the clients it added, because the singleton outlives each test.
 */
#include "support/GuiTestKit.h"
#include "toolkit/UiClock.h"
#include "toolkit/UiTicker.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace
{
// Counts its ticks and runs an optional action inside each one, so a test can change subscriptions
// in the middle of a tick.
struct RecordingClient : QorUiTicker::Client
{
    std::function<void()> action;
    int ticks = 0;
    void onTick() override
    {
        ++ticks;
        if (action)
            action();
    }
};
} // namespace

TEST (UiTicker, RunsExactlyWhileItHasClients)
{
    auto& ticker = QorUiTicker::getInstance();
    RecordingClient a, b;

    ticker.addClient (&a);
    // A second add of the same client leaves the count at 1.
    ticker.addClient (&a);
    EXPECT_EQ (ticker.getNumClients(), 1);
    EXPECT_TRUE (ticker.isTimerRunning());

    ticker.addClient (&b);
    ticker.removeClient (&a);
    EXPECT_TRUE (ticker.isTimerRunning());
    ticker.removeClient (&b);
    EXPECT_FALSE (ticker.isTimerRunning());

    // Removing a stranger from an empty list keeps it stopped.
    ticker.removeClient (&a);
    EXPECT_FALSE (ticker.isTimerRunning());
}

TEST (UiTicker, SubscriptionChangesDuringATick)
{
    auto& ticker = QorUiTicker::getInstance();
    RecordingClient first, second, third, late;

    // Removes second before its turn in this tick, and adds late while the tick is still running.
    first.action = [&] { ticker.removeClient (&second); ticker.addClient (&late); };
    // Removes itself from inside its own tick.
    third.action = [&] { ticker.removeClient (&third); };

    for (auto* c : { &first, &second, &third })
        ticker.addClient (c);

    // Calls the callback directly so the tick happens at a known moment.
    ticker.timerCallback();
    EXPECT_EQ (first.ticks, 1);
    EXPECT_EQ (second.ticks, 0); // removed earlier in the same tick
    EXPECT_EQ (third.ticks, 1);
    EXPECT_EQ (late.ticks, 0); // joins from the next tick

    ticker.timerCallback();
    EXPECT_EQ (third.ticks, 1);
    EXPECT_EQ (late.ticks, 1);

    ticker.removeClient (&first);
    ticker.removeClient (&late);
    EXPECT_FALSE (ticker.isTimerRunning());
}

TEST (UiTicker, TestClockDrivesTimeAndTicks)
{
    testkit::TestClock clock (5000);
    // While the test clock lives, UiClock::nowMs reads its time.
    EXPECT_EQ (qorNIX::ui::UiClock::nowMs(), 5000u);

    RecordingClient client;
    std::vector<juce::uint32> seen;
    client.action = [&] { seen.push_back (qorNIX::ui::UiClock::nowMs()); };
    QorUiTicker::getInstance().addClient (&client);
    clock.advance (40);
    QorUiTicker::getInstance().removeClient (&client);

    // From 5000, a 40 ms advance is expected to give ticks 16 ms apart and one more at 5040, the
    // end of the advance.
    EXPECT_EQ (seen, (std::vector<juce::uint32> { 5016, 5032, 5040 }));
}
