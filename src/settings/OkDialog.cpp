#include "settings/OkDialog.h"

namespace
{
constexpr int focusRetryMs = 2;
}

OkDialog::OkDialog(const juce::String& name)
{
    setName(name);
    setWantsKeyboardFocus(true);
    addKeyListener(this);
    takeFocusWhenShowing();
}

OkDialog::~OkDialog()
{
    removeKeyListener(this);
}

void OkDialog::launch(OkDialog* content, const juce::String& title, juce::Colour background,
                      juce::Component& centreAround)
{
    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = background;
    options.content.setOwned(content);
    options.componentToCentreAround = &centreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    // Return must reach the content wherever the window's own focus rests.
    if (auto* window = options.launchAsync())
        window->addKeyListener(content);
}

void OkDialog::takeFocusWhenShowing()
{
    if (isShowing())
    {
        grabKeyboardFocus();
        return;
    }
    // The dialog window puts it on screen a little after construction.
    juce::WeakReference<OkDialog> self(this);
    juce::Timer::callAfterDelay(focusRetryMs,
                                [self]
                                {
                                    if (self != nullptr)
                                        self->takeFocusWhenShowing();
                                });
}

bool OkDialog::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    if (key.getKeyCode() != juce::KeyPress::returnKey)
        return false;
    closeDialogWindow();
    return true;
}

void OkDialog::mouseMove(const juce::MouseEvent& event)
{
    okHover = okArea.contains(event.position);
    repaint();
}

void OkDialog::mouseExit(const juce::MouseEvent&)
{
    okHover = false;
    repaint();
}

void OkDialog::mouseUp(const juce::MouseEvent& event)
{
    okHover = okArea.contains(event.position);
    repaint();
    if (okHover)
        closeDialogWindow();
}

void OkDialog::closeDialogWindow()
{
    // Hidden the way its Escape key hides it: a window launched to delete itself then goes, with
    // this content.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->setVisible(false);
}
