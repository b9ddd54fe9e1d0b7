#include "plugins/PluginFieldComboBox.h"

PluginFieldComboBox::PluginFieldComboBox()
{
    setName("PluginFieldComboBox");
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
    // A slot is used with the mouse only: with the focus, Return and the arrow keys would pick
    // menu items.
    setWantsKeyboardFocus(false);
}

void PluginFieldComboBox::mouseDown(const juce::MouseEvent& e)
{
    if (!isEnabled())
        return;

    if (occupied && e.mods.isLeftButtonDown() && !e.mods.isPopupMenu())
    {
        if (onEditRequest)
            onEditRequest();
        return;
    }

    if (isPopupActive())
    {
        hidePopup();
        return;
    }

    // Shown from the message loop, as the framework's own box does: the press that opens it may
    // first have to dismiss another menu.
    juce::MessageManager::callAsync(
        [safe = juce::Component::SafePointer<PluginFieldComboBox>(this)]
        {
            if (safe != nullptr && !safe->isPopupActive())
                safe->showPopup();
        });
}

void PluginFieldComboBox::mouseUp(const juce::MouseEvent&)
{
    if (onRelease)
        onRelease();
}
