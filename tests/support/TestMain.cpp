#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace juce
{
// The framework's own step of its message loop (declared in its message manager).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
// Every test process gets its own home and configuration folders, so no test can ever read or
// write the real user folders.
std::string useTemporaryHome()
{
    char pattern[] = "/tmp/dravmok-test-home-XXXXXX";
    if (auto* dir = mkdtemp (pattern))
    {
        const std::string home (dir);
        setenv ("HOME", home.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        return home;
    }
    return {};
}

// Delayed calls that a test started but never waited for would otherwise still be pending when
// the framework shuts down (a real host's message loop always runs them): give them their turn.
void runPendingMessages()
{
    const auto end = juce::Time::getMillisecondCounter() + 100;
    while (juce::Time::getMillisecondCounter() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::yield();
}

class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { initialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override
    {
        runPendingMessages();
        initialiser.reset();
    }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
};
} // namespace

// The leak checker of the sanitizer builds reads this. Fontconfig (2.14) loses a few bytes once
// while it parses its configuration, even when shut down with FcFini; the font tests reach it
// through the system fonts that draw the characters the embedded fonts lack.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

int main (int argc, char** argv)
{
    const auto home = useTemporaryHome();
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new JuceEnvironment());
    const int result = RUN_ALL_TESTS();
    if (! home.empty())
        juce::File (home).deleteRecursively();
    return result;
}
