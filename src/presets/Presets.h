#pragma once

#include "lookandfeel/PresetComboboxLAF.h"
#include "lookandfeel/YesNoDialog.h"
#include "presets/KeshComboBox.h"
#include "presets/PresetFolders.h"

#include <functional>
#include <memory>

/** The preset bar: a drop-down with New, Open, Save, Save as and Manage that shows the current
    preset's name and its voices and splits ("L | 3 | M"). It keeps the current preset file, owns
    the preset folder, and installs the factory presets when it is made. Loads and saves go
    through the preset files' reader and writer; a file that cannot be read or written changes
    nothing and the user is told which file and why. Message thread. */
template<typename MatrixType>
class Presets : public juce::Component
{
public:
    enum MenuItem
    {
        newItem = 1,
        openItem,
        saveItem,
        saveAsItem,
        manageItem
    };

    explicit Presets(MatrixType& matrix, const juce::File& presetFolder = PresetFolders::presets());
    ~Presets() override;

    /** Loads a file, or, for an empty or missing path, the one the user chooses. The path loaded
        or chosen; empty when the user cancelled. */
    juce::File loadPreset(const juce::File& path);
    /** Saves over an existing file, or into one the user chooses. The path written; empty when
        the user cancelled or the file could not be written. */
    juce::File savePresetAs(const juce::File& path);

    // The menu's actions, also reached by the main window's shortcuts.
    void newPreset();
    void open();
    void save();
    void saveAs();
    void manage();

    const juce::File presetFolder;
    const juce::File factoryFolder;

    juce::File getCurrentFile() const { return currentFile; }
    const juce::String& getDisplayName() const { return look.displayName; }
    const juce::String& getDisplayInfo() const { return look.displayInfo; }
    KeshComboBox& getBox() { return box; }

    // What the user is asked and told, in dialogs by default; tests answer in their place.
    /** A file to open (or to save, warning before one is overwritten); empty when cancelled. */
    std::function<juce::File(const juce::String& title, bool forSaving)> chooseFile;
    /** True for "Yes". */
    std::function<bool(std::unique_ptr<YesNoDialog> dialog, const juce::String& title)> confirm;
    std::function<void(const juce::String& title, const juce::String& message)> showMessage;
    std::function<juce::Result(const juce::File& folder)> openFolder;

    /** After a file has been loaded into the matrix: the owner ends the notes that sounded
        through the routing that is gone, whose releases the new one cannot know. */
    std::function<void()> onPresetLoaded;

    void resized() override;

private:
    void choose(int itemId);

    MatrixType& matrix;
    PresetComboboxLAF look;
    KeshComboBox box{"PresetBox"};
    juce::File currentFile;

    JUCE_DECLARE_NON_COPYABLE(Presets)
};
