/*
 * Opens an in-place editor on a single click and routes Tab from that editor to the label's onTab.
 * The label calls createEditorComponent when editing starts and owns the editor returned.
 */
#include "matrix/NameLabel.h"

namespace
{
class NameEditor final : public juce::TextEditor
{
public:
    std::function<void()> onTab;

    bool keyPressed(const juce::KeyPress& key) override
    {
        if (key.getKeyCode() == juce::KeyPress::tabKey && onTab)
        {
            onTab();
            return true;
        }
        return juce::TextEditor::keyPressed(key);
    }
};
} // namespace

NameLabel::NameLabel()
{
    setEditable(true, false, false);
    setJustificationType(juce::Justification::centredLeft);
}

juce::TextEditor* NameLabel::createEditorComponent()
{
    auto* nameEditor = new NameEditor();
    nameEditor->applyFontToAllText(getLookAndFeel().getLabelFont(*this));
    copyAllExplicitColoursTo(*nameEditor);
    nameEditor->setBorder(getBorderSize());
    nameEditor->setIndents(0, 0);
    nameEditor->setJustification(getJustificationType());
    nameEditor->setTabKeyUsedAsCharacter(true);

    juce::Component::SafePointer<NameLabel> safeThis(this);
    nameEditor->onTab = [safeThis]
    {
        // The editor is still inside its key handling: commit and move on afterwards.
        juce::MessageManager::callAsync(
            [safeThis]
            {
                // The label may have been deleted before this message runs.
                if (safeThis == nullptr)
                    return;
                // False keeps the typed text. Hiding the editor also deletes it, together with the
                // callback that posted this message, and it comes before onTab so the name is
                // committed before another editor opens.
                safeThis->hideEditor(false);
                if (safeThis->onTab)
                    safeThis->onTab();
            });
    };
    return nameEditor;
}
