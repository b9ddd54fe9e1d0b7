/*
 * Carries a menu choice through to the preset files and back into the bar's display. Each save
 * that succeeds from the menu is followed by loading the written file, so loadPreset is the one
 * place that sets the current file. New and Manage touch no preset file: one resets the
 * arrangement, the other opens the folder. All questions and messages go through function members
 * that the constructor fills; they are called without a check for being empty, so a replacement
 * must be callable, while onPresetLoaded may stay unset.
 */
#include "presets/Presets.h"

#include "matrix/SplitraMatrix.h"
#include "presets/DesktopOpener.h"
#include "presets/FactoryPresets.h"
#include "presets/PresetDialogs.h"
#include "presets/PresetFile.h"
#include "presets/SafeFileWriter.h"

#include <iostream>

namespace
{
// The last argument asks for JUCE's own dialog instead of the system's. When saving, the dialog
// itself warns before an existing file is picked.
juce::File chooseWithDialog(const juce::File& folder, const juce::String& title, bool forSaving)
{
    juce::FileChooser chooser(title, folder, "*.xml", false);
    const bool chosen = forSaving ? chooser.browseForFileToSave(true) : chooser.browseForFileToOpen();
    return chosen ? chooser.getResult() : juce::File();
}

// The box is shown asynchronously, so this returns before the user has closed it.
void tellUser(const juce::String& title, const juce::String& message)
{
    std::cout << title << ": " << message << std::endl;
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message);
}
} // namespace

template<typename MatrixType>
Presets<MatrixType>::Presets(MatrixType& m, const juce::File& folder)
    : presetFolder(folder)
    , factoryFolder(folder.getChildFile("Factory Presets"))
    , matrix(m)
{
    setName("Presets");

    // A failed installation is only printed and the bar is still built; showMessage has no target
    // yet at this point.
    if (const auto installed = FactoryPresets::install(factoryFolder); installed.failed())
        std::cout << installed.getErrorMessage() << std::endl;
    createPrivateFolder(presetFolder);

    chooseFile = [this](const juce::String& title, bool forSaving)
    { return chooseWithDialog(presetFolder, title, forSaving); };
    // The parent is looked up when the question is asked, because the bar has none while it is
    // being constructed.
    confirm = [this](std::unique_ptr<YesNoDialog> dialog, const juce::String& title)
    { return YesNoDialog::ask(std::move(dialog), title, getParentComponent()); };
    showMessage = tellUser;
    openFolder = [this](const juce::File& f)
    {
        // If the callback runs after the bar is destroyed, the SafePointer reads as null and the
        // message is dropped.
        juce::Component::SafePointer<Presets> self(this);
        return showFolderInFileManager(f,
                                       [self](const juce::String& message)
                                       {
                                           if (self != nullptr)
                                               self->showMessage("Presets folder", message);
                                       });
    };

    box.setTextWhenNothingSelected("Presets");
    box.addItem("New", newItem);
    box.addSeparator();
    box.addItem("Open", openItem);
    box.addItem("Save", saveItem);
    box.addItem("Save as", saveAsItem);
    box.addSeparator();
    box.addItem("Manage", manageItem);
    box.setLookAndFeel(&look);
    box.onChoice = [this](int itemId) { choose(itemId); };
    addAndMakeVisible(box);
}

template<typename MatrixType>
Presets<MatrixType>::~Presets()
{
    // JUCE expects no component to refer to a look-and-feel that is being destroyed, so the box
    // lets go of it first.
    box.setLookAndFeel(nullptr);
}

template<typename MatrixType>
void Presets<MatrixType>::choose(int itemId)
{
    switch (itemId)
    {
        case newItem:
            newPreset();
            break;
        case openItem:
            open();
            break;
        case saveItem:
            save();
            break;
        case saveAsItem:
            saveAs();
            break;
        case manageItem:
            manage();
            break;
        // An id outside the menu, such as JUCE's 0 for no selection, does nothing.
        default:
            break;
    }
}

template<typename MatrixType>
juce::File Presets<MatrixType>::loadPreset(const juce::File& path)
{
    auto file = path;
    if (file == juce::File() || !file.existsAsFile())
        file = chooseFile("Load Preset...", false);
    if (file == juce::File())
        return {};

    auto& arrangement = matrix.getArrangement();
    juce::String info;
    if (const auto loaded = PresetFile::load(arrangement, file, info); loaded.failed())
    {
        // The current file, name and info keep their values from the preset before.
        showMessage("Preset not loaded", loaded.getErrorMessage());
    }
    else
    {
        currentFile = file;
        look.displayName = file.getFileNameWithoutExtension();
        look.displayInfo = info;
        std::cout << "Preset loaded: " << file.getFullPathName() << " " << info << std::endl;
        if (onPresetLoaded)
            onPresetLoaded();
    }

    box.repaint();
    arrangement.announceChange();
    // A path is returned after a failed load too, so a non-empty result does not mean that the
    // preset was loaded.
    return file;
}

// An existing path is overwritten without a question here; save asks before it calls this.
template<typename MatrixType>
juce::File Presets<MatrixType>::savePresetAs(const juce::File& path)
{
    auto file = path;
    if (file == juce::File() || !file.existsAsFile())
    {
        file = chooseFile("Save Preset As...", true);
        if (file == juce::File())
            return {};
        // Only files ending in ".xml" are offered for opening again.
        if (!file.hasFileExtension("xml"))
        {
            // The dialog's warning covered only the name as typed. "Song" becomes "Song.xml", a
            // different file that may already exist, so it needs its own question.
            file = file.withFileExtension("xml");
            if (file.existsAsFile() &&
                !confirm(std::make_unique<SaveOverwriteDialog>(file), "Overwrite File?"))
                return {};
        }
    }

    if (const auto saved = PresetFile::save(matrix.getArrangement(), file); saved.failed())
    {
        // Nothing was written: the caller must not load the old file over the unsaved changes.
        showMessage("Preset not saved", saved.getErrorMessage());
        return {};
    }
    return file;
}

template<typename MatrixType>
void Presets<MatrixType>::newPreset()
{
    if (!confirm(std::make_unique<NewPresetDialog>(), "Create new?"))
        return;
    matrix.getArrangement().resetMatrix();
    look.displayName = {};
    look.displayInfo = {};
    box.repaint();
}

template<typename MatrixType>
void Presets<MatrixType>::open()
{
    loadPreset({});
}

template<typename MatrixType>
void Presets<MatrixType>::save()
{
    // True when nothing has been loaded yet, and also when the current file has been deleted or
    // moved since.
    if (!currentFile.existsAsFile())
    {
        saveAs();
        return;
    }
    if (!confirm(std::make_unique<SaveOverwriteDialog>(currentFile), "Overwrite File?"))
        return;
    // An empty result must not reach loadPreset, which would take it as a request to let the user
    // choose a file.
    if (const auto saved = savePresetAs(currentFile); saved != juce::File())
        loadPreset(saved);
}

template<typename MatrixType>
void Presets<MatrixType>::saveAs()
{
    // The empty path forces the file dialog. Loading the result makes the new file the current
    // one, so the next save goes there.
    if (const auto saved = savePresetAs({}); saved.existsAsFile())
        loadPreset(saved);
}

template<typename MatrixType>
void Presets<MatrixType>::manage()
{
    // Failures known at once are shown here; those reported through the callback are shown by the
    // function set in the constructor.
    if (const auto shown = openFolder(presetFolder); shown.failed())
        showMessage("Presets folder", shown.getErrorMessage());
}

template<typename MatrixType>
void Presets<MatrixType>::resized()
{
    box.setBounds(getLocalBounds());
}

// The member definitions are visible only in this source file, so another matrix type needs its
// own instantiation line here to link.
template class Presets<SplitraMatrix>;
