// TunewrightAudioProcessorEditor: the root component of the main window. It
// builds and lays out every child, connects their callbacks to the processor
// and the practice engine, refreshes them 30 times a second from the engine's
// snapshot and the document, and owns the status banner (StatusBanner), the keyboard
// shortcuts, file drops, the compact menu, the prompts and file choosers, and
// the lyrics view's host (LyricsViewHost). It keeps no song, document or transport state of its own.
//
// The member functions live in several files: PluginEditor.cpp (construction,
// theme, layout, painting, presentation state, lyrics view), EditorTimer.cpp,
// EditorKeyboard.cpp, EditorFileDrop.cpp, EditorMenu.cpp, EditorPrompts.cpp and
// EditorChoosers.cpp (prompts and choosers), EditorReview.cpp, EditorExport.cpp.
#pragma once

#include "app/AudioExportJob.h"
#include "app/PluginProcessor.h"
#include "ui/editor/EditorDialogs.h"
#include "ui/editor/ExportAudioDialog.h"
#include "ui/editor/LoadingStrip.h"
#include "ui/editor/LyricsViewHost.h"
#include "ui/editor/RightPanels.h"
#include "ui/editor/StatusBanner.h"
#include "ui/editor/TransportBar.h"
#include "ui/lyrics/LyricWindow.h"
#include "ui/lyrics/LyricWindowContent.h"
#include "ui/theme/NeonLookAndFeel.h"
#include "ui/theme/ThemePalette.h"
#include "ui/timeline/TimelineView.h"
#include "ui/visualiser/CircularVisualiser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace cvt::tunewright
{

class TunewrightAudioProcessorEditor;

// Hands the keys that reach a Tunewright window (the main one or the lyric
// window) to the editor, so shortcuts work before anything was clicked and
// whichever window is in front.
class EditorKeyForwarder final : public juce::KeyListener
{
public:
    explicit EditorKeyForwarder (TunewrightAudioProcessorEditor& e) : editor (e) {}
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

private:
    TunewrightAudioProcessorEditor& editor;
};

class TunewrightAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                             public juce::FileDragAndDropTarget,
                                             private juce::Timer
{
public:
    explicit TunewrightAudioProcessorEditor (TunewrightAudioProcessor& processor);
    ~TunewrightAudioProcessorEditor() override;

    void applySettingsAndPresentationFromProcessor();
    void syncPresentationToProcessor();
    void applyTheme();
    void showStatusBanner (const juce::String& text, bool isError);
    void openOrFocusLyricWindow (bool editMode);
    void closeDockedLyricsPanel();

    void paint (juce::Graphics& g) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress& key) override;
    void parentHierarchyChanged() override;
    bool isInterestedInFileDrag (const juce::StringArray& paths) override;
    void filesDropped (const juce::StringArray& paths, int x, int y) override;
    void showCompactMenu();

    // Prompts and file choosers.
    void requestClearCurrentSession();
    void openLoadSongChooser();
    void openSingleStemChooser (int slot);
    void openImportAllStemsChooser();
    void importMultipleStemFiles (const juce::Array<juce::File>& files);
    void openImportLyricsChooser();
    void openSaveSessionChooser (std::function<void()> then = {});
    void openOpenSessionChooser();
    void handleSelectedAudioFile (const juce::File& file);
    // Files the program was asked to open when it started: one session file
    // opens that session; anything else is taken as if dropped on the window.
    void openFiles (const juce::StringArray& paths);
    void openFilesAwaitingRecovery();
    // Reads these files off the message thread with progress and Cancel, then
    // runs `then`, whose loads take what was read; a cancel says so instead.
    void readAudioAhead (const juce::Array<juce::File>& files, std::function<void()> then,
                         std::function<void()> onCancelled = {});
    void promptToDownloadWhisperModel (bool fromAutoLyricsToggle);
    void confirmBeforeSessionReplacementWithPolicy (std::function<void (bool editsResolved)> action);
    void promptAndSaveBeforeAction (std::function<void()> then);
    void offerStartupRecoveryIfNeeded();
    void askAboutStartupRecovery();
    void openAlignmentReviewDialog();
    // "Export Audio…": the choices, then where to save, then the render on the
    // export job's thread with its progress strip; the banner says how it ended.
    void openExportAudioDialog();
    void chooseExportDestination (const ExportChoices& choices);
    void startExport (const ExportChoices& choices, const juce::File& destination);

    // The menu's items, so tests can pick one without a pop-up.
    enum class MenuItem
    {
        importLyrics = 1,
        importAllStems,
        downloadWhisperModel,
        saveSession,
        openSession,
        clearCurrentWork,
        reviewPendingAlignment,
        sourceOriginal,
        sourceStems,
        reducedMotion,
        shortcutsDefault,
        shortcutsMedia,
        shortcutsDisabled,
        clearAnalysisCache,
        clearLoopMarkers,
        resetClipIndicator,
        stretchBackend,
        preserveFormants,
        resetTranspose,
        exportAudio,
        loadStemFirst = 100,    // + slot
        shortcutInfoFirst = 200 // + line: the keys both presets share, for reading
    };
    juce::PopupMenu buildCompactMenu();
    void handleCompactMenuResult (int result);

    // Dialogs go through here; tests replace the functions to answer them.
    EditorDialogs& getDialogs() noexcept { return dialogs; }

    // Read-only views for tests and for the application window.
    const ThemePalette& getPalette() const noexcept { return palette; }
    bool isBannerVisible() const { return statusBanner.isVisible(); }
    juce::String getBannerText() const { return statusBanner.getMessage(); }
    bool isBannerError() const noexcept { return statusBanner.isError(); }
    LoadingStrip& getLoadingStrip() noexcept { return loadingStrip; }
    LoadingStrip& getExportStrip() noexcept { return exportStrip; }
    AudioExportJob& getExportJob() noexcept { return exportJob; }
    int getBannerTicksRemaining() const noexcept { return statusBanner.getTicksRemaining(); }
    bool isReducedMotion() const noexcept { return reducedMotion; }
    bool isLyricsDocked() const noexcept { return lyricsViews.isDocked(); }
    bool isDownloadPromptOpen() const noexcept { return downloadPromptOpen; }
    juce::Label& getSongLabel() noexcept { return songLabel; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::TextButton& getClearButton() noexcept { return clearButton; }
    juce::TextButton& getImportStemsButton() noexcept { return importStemsButton; }
    juce::TextButton& getLoadSongButton() noexcept { return loadSongButton; }
    juce::TextButton& getMenuButton() noexcept { return menuButton; }
    juce::TextButton& getPracticeModeButton() noexcept { return practiceModeButton; }
    juce::TextButton& getLyricsModeButton() noexcept { return lyricsModeButton; }
    juce::TextButton& getSettingsModeButton() noexcept { return settingsModeButton; }
    juce::TextButton& getLoopsButton() noexcept { return loopsButton; }
    TransportBar& getTransportBar() noexcept { return transportBar; }
    TimelineView& getTimeline() noexcept { return timeline; }
    CircularVisualiser& getVisualiser() noexcept { return visualiser; }
    RightPanels& getRightPanels() noexcept { return rightPanels; }
    LyricWindow* getLyricWindow() noexcept { return lyricsViews.getWindow(); }
    LyricWindowContent* getDockedLyrics() noexcept { return lyricsViews.getDockedView(); }
    juce::Rectangle<int> getLogoArea() const noexcept { return logoArea; }
    juce::Rectangle<int> getMiddleArea() const noexcept { return middleArea; }
    juce::Rectangle<int> getRightPanelsArea() const noexcept { return rightPanelsArea; }

    // One timer tick, run by the timer and by tests.
    void runTimerTick() { timerCallback(); }

private:
    void timerCallback() override;
    void paintBackground (juce::Graphics& g) const;
    void connectChildCallbacks();
    void installDefaultDialogs();
    void setAutoLyricsSwitch (bool on);
    void showPlayerView();
    void wireLyricContentCallbacks (LyricWindowContent& content);
    void onAutoLyricsToggled (bool on);
    void onRealignLines (const juce::StringArray& lineIds);
    void runChooser (const ChooserRequest& request, std::function<void (const juce::Array<juce::File>&)> done);
    void openSessionFile (const juce::File& file);
    void loadSongAfterGuard (const juce::File& file, bool editsResolved, const juce::String& successPrefix);
    void relinkOrOfferNewSong (const juce::File& file);
    void importReadStemFiles (const juce::Array<juce::File>& files);
    void saveSessionTo (const juce::File& file, std::function<void()> then);
    void setAutoLyricsOffAfterDecline();
    bool isWhisperModelInstalled();
    bool isAlignmentModelInstalled();
    void applyReducedMotionToChildren();
    void stepSpeed (double step);
    void applyShortcutTooltips (KeyboardPreset preset);
    void updateExportStrip();
    void stepTranspose (int semitones);
    bool closeLyricsViewsForEscape();
    void updateAnalysisViews (const TransportSnapshot& snapshot, bool hasSong, const AnalysisProgress& progress,
                              bool modelAvailable);

    TunewrightAudioProcessor& processor;
    ThemePalette palette;
    NeonButtonLookAndFeel lookAndFeel;
    bool reducedMotion = false;
    bool downloadPromptOpen = false;

    juce::Label titleLabel;
    juce::Label songLabel;
    juce::TextButton clearButton { "Clear" };
    juce::TextButton importStemsButton { "Import Stems" };
    juce::TextButton loadSongButton { "Load song" };
    juce::TextButton menuButton { "..." };
    StatusBanner statusBanner;
    uint64_t lastFailureSerialShown = 0;
    bool recoveryOfferChecked = false;
    juce::StringArray filesAwaitingRecovery;
    LoadingStrip loadingStrip;
    LoadingStrip exportStrip;
    ExportChoices lastExportChoices;
    juce::TextButton practiceModeButton { "P" };
    juce::TextButton lyricsModeButton { "L" };
    juce::TextButton settingsModeButton { "S" };
    juce::TextButton loopsButton { "A-B" }; // named loops, loop trainer, count-in (LoopsCallOut)

    CircularVisualiser visualiser;
    RightPanels rightPanels;
    TransportBar transportBar;
    TimelineView timeline;
    // Declared before the lyrics view host, whose window listens through it.
    EditorKeyForwarder keyForwarder { *this };
    juce::Component::SafePointer<juce::Component> keyWindow;
    LyricsViewHost lyricsViews;

    // One tooltip window for every Tunewright window (it has no parent).
    juce::TooltipWindow tooltipWindow { nullptr, 600 };
    KeyboardPreset tooltipPreset = KeyboardPreset::standard;
    struct ChordSpelling
    {
        int semitones = 0;
        uint64_t documentRevision = ~uint64_t { 0 };
        AccidentalSpelling spelling = AccidentalSpelling::sharps;
    } chordSpelling;

    EditorDialogs dialogs;
    std::unique_ptr<juce::FileChooser> activeChooser;

    juce::Rectangle<int> logoArea;
    juce::Image backgroundCache;
    ThemePalette backgroundCachePalette;
    juce::Rectangle<int> middleArea;
    juce::Rectangle<int> rightPanelsArea;

    // Destroyed first: a running export is cancelled and joined before the rest goes.
    AudioExportJob exportJob;

    JUCE_DECLARE_WEAK_REFERENCEABLE (TunewrightAudioProcessorEditor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunewrightAudioProcessorEditor)
};

// How callbacks hold the editor: dialogs, choosers and the processor may call
// back after it has been closed.
using SafeEditor = juce::Component::SafePointer<TunewrightAudioProcessorEditor>;

} // namespace cvt::tunewright
