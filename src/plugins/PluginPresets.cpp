/*
 * Fills the preset menu from a folder tree, writes a plug-in's parameters to an XML file and hands
 * a file's attributes back to the processor. A menu choice passes through onChoice, which saves a
 * new file or picks a listed one and then takes the same loading path for both. The menu and
 * presetPaths are rebuilt together in refreshList, because item ids are turned into positions in
 * that array.
 */
#include "plugins/PluginPresets.h"

#include "plugins/OnLoad.h"
#include "plugins/Repeater.h"
#include "presets/FolderListing.h"
#include "presets/PresetFile.h"
#include "presets/PresetFolders.h"
#include "presets/SafeFileWriter.h"
#include "presets/XmlAttributes.h"

#include <iostream>

namespace
{
void tellUser(const juce::String& title, const juce::String& message)
{
    std::cout << title << ": " << message << std::endl;
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message);
}
} // namespace

template<typename T>
PluginPresets<T>::PluginPresets(T& o, const juce::String& folderName)
    : owner(o)
    , presetFolder(PresetFolders::pluginPresets(folderName))
{
    setName("PresetsComponent");
    // A folder that cannot be made leaves the menu with its save entry alone.
    createPrivateFolder(presetFolder);

    chooseFile = [this]
    {
        juce::FileChooser chooser("Save Preset As...", presetFolder, "*.xml", false);
        // True makes the chooser ask before an existing file is taken; a cancelled dialog gives
        // the empty file, which saveAsNew reads as no choice.
        return chooser.browseForFileToSave(true) ? chooser.getResult() : juce::File();
    };
    showMessage = tellUser;

    box.setTextWhenNothingSelected("Presets");
    box.setLookAndFeel(&look);
    box.onChoice = [this](int itemId) { onChoice(itemId); };
    addAndMakeVisible(box);
    refreshList();
}

template<typename T>
PluginPresets<T>::~PluginPresets()
{
    box.setLookAndFeel(nullptr);
}

template<typename T>
void PluginPresets<T>::refreshList()
{
    box.clear(juce::dontSendNotification);
    presetPaths.clear();
    box.addItem("<Save as new preset...>", saveItem);

    presetPaths.addArray(filesInFolder(presetFolder, ".xml", Subfolders::yes));
    // The order the musician finds them in a file manager: the file system's own order is no
    // order at all here.
    std::sort(presetPaths.begin(), presetPaths.end(),
              [](const juce::File& a, const juce::File& b)
              { return a.getFullPathName().compareNatural(b.getFullPathName()) < 0; });

    // File k gets id k + 2: the first file has id 2, and onChoice computes 2 - 1 = 1 and reads
    // presetPaths[0].
    for (int k = 0; k < presetPaths.size(); ++k)
        box.addItem(presetPaths[k].getFileNameWithoutExtension(), saveItem + 1 + k);
    repaint();
}

template<typename T>
void PluginPresets<T>::onChoice(int itemId)
{
    const int index = itemId - saveItem;
    // With three files the valid ids are 1 to 4, index 0 to 3. Id 0, a box with nothing selected,
    // gives -1 and is dropped.
    if (index < 0 || index > presetPaths.size())
        return;

    const auto file = index == 0 ? saveAsNew() : presetPaths[index - 1];
    loadFromFile(file);
    look.displayName = file.getFileNameWithoutExtension();
    look.displayInfo = {};
    box.repaint();
}

template<typename T>
juce::File PluginPresets<T>::saveAsNew()
{
    const auto file = chooseFile();
    if (file == juce::File())
        return {};

    juce::XmlElement element("RepeaterParams");
    // Attributes keep the order in which they are set, and that order is what a reader relies on.
    for (const auto& param : owner.getProcessor().getParams())
        element.setAttribute(param.name, param.value);

    const auto written = PresetFile::write(file, element);
    refreshList();
    if (written.failed())
    {
        showMessage("Preset not saved", written.getErrorMessage());
        return {};
    }
    return file;
}

template<typename T>
void PluginPresets<T>::loadFromFile(const juce::File& file)
{
    if (file == juce::File())
        return;

    // Filled by the read, so it may be dereferenced only once the result has been checked.
    std::unique_ptr<juce::XmlElement> element;
    if (const auto read = PresetFile::read(file, element); read.failed())
    {
        showMessage("Preset not loaded", read.getErrorMessage());
        return;
    }

    ParamList params;
    for (auto& attribute : attributesOf(*element))
        params.add(std::move(attribute.name), std::move(attribute.value));
    owner.getProcessor().setParams(std::move(params));
}

template<typename T>
void PluginPresets<T>::resized()
{
    box.setBounds(getLocalBounds());
}

// The member functions are defined in this source file, so another editor type needs its own line
// here to link.
template class PluginPresets<Repeater>;
template class PluginPresets<OnLoad>;
