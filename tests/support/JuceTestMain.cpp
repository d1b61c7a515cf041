// main() of every test program: JUCE's message manager exists for the whole run,
// as it does in the application, and the home folder is a temporary one.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    // Processors, settings and caches that a test does not point elsewhere use
    // the default per-user locations, which JUCE finds through HOME. For the
    // whole run that is a fresh temporary folder, so no test reads or writes
    // the real user's files, and no test sees another run's leftovers.
    char pattern[] = "/tmp/tunewright-home-XXXXXX";
    const char* home = ::mkdtemp (pattern);
    if (home != nullptr)
    {
        ::setenv ("HOME", home, 1);
        ::unsetenv ("XDG_CONFIG_HOME");
        ::unsetenv ("XDG_DATA_HOME");
        ::unsetenv ("XDG_CACHE_HOME");
    }

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();
    }

    if (home != nullptr)
        juce::File (home).deleteRecursively();
    return result;
}
