// tunewright-cli models list|verify|download: the speech model catalog and the
// models folder as the program sees them, for scripts, support and tests.
//   models list [--dir D]           the catalog with each model's state, as JSON
//   models verify [ID] [--dir D]    full size and SHA-256 check of installed models
//   models download ID [--dir D]    fetch (or resume) one model; Ctrl-C keeps the part file
#include "CliCommands.h"

#include "analysis/ModelManager.h"

#include <csignal>

namespace cvt::tunewright::cli
{
namespace
{
const char* const usageText = "usage: tunewright-cli models list|verify [ID]|download ID [--dir D]";

std::atomic<bool> interrupted { false };

void onInterrupt (int)
{
    interrupted.store (true);  // lock-free: safe in a signal handler
}

// Takes "--dir D" out of the arguments and points the models folder at it.
bool applyDirectoryOption (juce::StringArray& args)
{
    // Only the first "--dir" is taken, and the folder is set before any action runs, so list,
    // verify and download all see it. A "--dir" with no value after it returns false, and the
    // usage is printed.
    const int at = args.indexOf ("--dir");
    if (at < 0)
        return true;
    if (at + 1 >= args.size())
        return false;
    ModelManager::setCustomModelsDirectory (argumentFile (args[at + 1]));
    args.removeRange (at, 2);
    return true;
}

// The checks run in order: a file that passes the install check is installed, and a final file
// that fails it is invalid. Otherwise a part file means partial, and no file means absent, so an
// invalid final file wins over a part file.
juce::String stateOf (const WhisperModelSpec& spec)
{
    if (ModelManager::isModelInstalled (spec.fileName))
        return "installed";
    if (ModelManager::getModelFile (spec.fileName).existsAsFile())
        return "invalid";
    if (ModelManager::getPartFile (spec.fileName).existsAsFile())
        return "partial";
    return "absent";
}

int listModels()
{
    juce::Array<juce::var> models;
    for (const auto& spec : ModelManager::getCatalog())
    {
        auto* entry = new juce::DynamicObject();
        entry->setProperty ("id", spec.id);
        entry->setProperty ("fileName", spec.fileName);
        entry->setProperty ("displayName", spec.displayName);
        entry->setProperty ("sizeLabel", spec.sizeLabel);
        entry->setProperty ("url", spec.url);
        entry->setProperty ("expectedBytes", spec.expectedBytes);
        entry->setProperty ("sha256", spec.sha256);
        entry->setProperty ("state", stateOf (spec));
        const auto part = ModelManager::getPartFile (spec.fileName);
        // partialBytes is 0 when no part file exists.
        entry->setProperty ("partialBytes", part.existsAsFile() ? part.getSize() : (juce::int64) 0);
        models.add (juce::var (entry));
    }

    auto* root = new juce::DynamicObject();
    root->setProperty ("modelsDirectory", ModelManager::getModelsDirectory().getFullPathName());
    root->setProperty ("models", models);
    printOut (juce::JSON::toString (juce::var (root), juce::JSON::FormatOptions {}.withSpacing (juce::JSON::Spacing::multiLine)));
    return exitOk;
}

// Without an id: every model with a file under its final name.
int verifyModels (const juce::String& id)
{
    std::vector<WhisperModelSpec> toCheck;
    for (const auto& spec : ModelManager::getCatalog())
        if (id.isEmpty() ? ModelManager::getModelFile (spec.fileName).existsAsFile() : spec.id == id)
            toCheck.push_back (spec);

    // A named id that matches no catalog entry is a usage error, while a folder with nothing
    // installed and no id given is not.
    if (! id.isEmpty() && toCheck.empty())
    {
        printError ("There is no model with the id \"" + id + "\"; tunewright-cli models list shows the ids.");
        return exitUsage;
    }
    if (toCheck.empty())
    {
        printOut ("No model is installed in " + ModelManager::getModelsDirectory().getFullPathName() + ".");
        return exitOk;
    }

    // Each model's result goes to stdout. One failure makes the exit status exitInputError, but
    // the remaining models are still checked.
    bool allVerified = true;
    for (const auto& spec : toCheck)
    {
        juce::String error;
        if (ModelManager::verifyModelFile (ModelManager::getModelFile (spec.fileName), spec, error))
            printOut (spec.id + ": verified");
        else
        {
            printOut (spec.id + ": " + error);
            allVerified = false;
        }
    }
    return allVerified ? exitOk : exitInputError;
}

int downloadModel (const juce::String& id)
{
    // download needs a catalog id, and an unknown one is a usage error, as in verify.
    const auto spec = ModelManager::findCatalogEntry (id);
    if (! spec.has_value())
    {
        printError ("There is no model with the id \"" + id + "\"; tunewright-cli models list shows the ids.");
        return exitUsage;
    }

    // The flag is cleared before each download, and the previous SIGINT handler is saved and put
    // back afterwards rather than the default.
    interrupted.store (false);
    const auto previous = std::signal (SIGINT, onInterrupt);
    int lastPercent = -1;
    juce::String error;
    const bool ok = ModelManager::downloadModelBlocking (*spec, interrupted,
        [&lastPercent] (float fraction)
        {
            // Truncated, not rounded: 0.999 prints 99, and 100 appears only at a fraction of 1.
            // Progress goes to stderr, so stdout holds only the final result line.
            const int percent = (int) (fraction * 100.0f);
            if (percent != lastPercent)
            {
                lastPercent = percent;
                printError ("downloading: " + juce::String (percent) + " %");
            }
        },
        error);
    std::signal (SIGINT, previous);

    if (! ok)
    {
        printError (error);
        return exitInputError;
    }
    printOut (spec->id + ": installed and verified at " + ModelManager::getModelFile (spec->fileName).getFullPathName());
    return exitOk;
}

int runModels (const juce::StringArray& arguments)
{
    // A copy, because applyDirectoryOption removes the --dir pair from it.
    auto args = arguments;
    if (! applyDirectoryOption (args) || args.isEmpty())
    {
        printError (usageText);
        return exitUsage;
    }

    const auto action = args[0];
    // Extra arguments after list or download fall through to the usage.
    if (action == "list" && args.size() == 1)
        return listModels();
    // With "verify" alone, args[1] is out of range and JUCE returns an empty string, so every
    // model with a file under its final name is checked.
    if (action == "verify" && args.size() <= 2)
        return verifyModels (args[1]);
    if (action == "download" && args.size() == 2)
        return downloadModel (args[1]);

    printError (usageText);
    return exitUsage;
}

const CommandRegistration registration { "models", "models list|verify [ID]|download ID [--dir D]   speech models: catalog, check, fetch", runModels };
} // namespace
} // namespace cvt::tunewright::cli
