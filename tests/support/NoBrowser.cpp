#include "toolkit/Platform.h"

// No test may start the user's browser: every launch is refused unless a test installs its own
// launcher to see what was asked.
static const qorNIX::ui::platform::ScopedWebPageLauncher refuseEveryLaunch ([] (const juce::URL&) { return false; });
