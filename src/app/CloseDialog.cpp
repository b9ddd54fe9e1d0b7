/*
 * Asks the quit question with two answer areas and reports only a Yes, through onYes. Resizing
 * computes the areas that painting and hit testing share, so drawing and clicking agree. Either
 * answer ends by hiding the enclosing dialog window, and Return counts as Yes. Keyboard focus is
 * requested repeatedly after construction until the dialog is on screen.
 */
#include "app/CloseDialog.h"

#include "lookandfeel/OstrelColour.h"

namespace
{
constexpr int dialogWidth = 300;
constexpr int dialogHeight = 150;
// The answer band is a third of the height; the areas sit inside it with this inset.
constexpr float bandRatio = 0.333f;
constexpr float insetRatio = 0.2118543f;
constexpr float cornerRatio = 0.15f;
constexpr float outlineRatio = 0.008f;
constexpr float answerTextRatio = 0.7f;
constexpr float questionTextRatio = 0.5f;
// Lifts the question off the centre, away from the answers.
constexpr float questionLiftRatio = 0.1530652f;
// The uint8 type selects the 0 to 255 overload of withAlpha, so this is about 70% opaque.
constexpr juce::uint8 restingTextAlpha = 179;
constexpr int focusRetryMs = 2;
} // namespace

CloseDialog::CloseDialog()
{
    setName("CloseDialog");
    setSize(dialogWidth, dialogHeight);
    setWantsKeyboardFocus(true);
    addKeyListener(this);
    takeFocusWhenShowing();
}

CloseDialog::~CloseDialog()
{
    removeKeyListener(this);
}

// Calls itself again every 2 ms until the dialog shows, since a component that is not showing
// cannot take the focus.
void CloseDialog::takeFocusWhenShowing()
{
    if (isShowing())
    {
        grabKeyboardFocus();
        return;
    }
    // The dialog window puts it on screen a little after construction.
    juce::WeakReference<CloseDialog> self(this);
    // The delayed call cannot be cancelled, so the weak reference turns it into nothing if the
    // dialog is deleted first.
    juce::Timer::callAfterDelay(focusRetryMs,
                                [self]
                                {
                                    if (self != nullptr)
                                        self->takeFocusWhenShowing();
                                });
}

bool CloseDialog::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // Other keys are reported as unused, which lets the dialog window handle its Escape key.
    if (key.getKeyCode() != juce::KeyPress::returnKey)
        return false;

    // The callback runs before the window is hidden, because hiding may lead to this object's
    // deletion.
    if (onYes)
        onYes();
    closeDialogWindow();
    return true;
}

void CloseDialog::mouseMove(const juce::MouseEvent& event)
{
    updateHover(event.position);
    repaint();
}

void CloseDialog::mouseExit(const juce::MouseEvent&)
{
    yesHover = false;
    noHover = false;
    repaint();
}

void CloseDialog::mouseUp(const juce::MouseEvent& event)
{
    // Mouse moves are not delivered during a drag, so the hover flags are worked out again from
    // the release position. A release outside both areas answers nothing and leaves the dialog
    // open.
    updateHover(event.position);
    repaint();
    if (yesHover && onYes)
        onYes();
    if (yesHover || noHover)
        closeDialogWindow();
}

void CloseDialog::updateHover(juce::Point<float> position)
{
    yesHover = yesArea.contains(position);
    noHover = noArea.contains(position);
}

void CloseDialog::closeDialogWindow()
{
    // Hidden the way its Escape key hides it: a modal run of the window ends when it stops
    // showing, and a window launched to delete itself then goes, with this content.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->setVisible(false);
}

void CloseDialog::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    g.fillAll(palette.dialog());

    drawAnswer(g, "No", noArea, noHover);
    drawAnswer(g, "Yes", yesArea, yesHover);

    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    g.setColour(juce::Colours::white);
    // The font follows the answer area's height, so resized() must have run before the first
    // paint; setSize() in the constructor sees to that.
    g.setFont(palette.getFont(questionTextRatio * yesArea.getHeight()));
    g.drawText("Do you really want to quit Marvolanto?",
               juce::Rectangle<float>(0.0f, -questionLiftRatio * h, w, h), juce::Justification::centred,
               false);
}

void CloseDialog::drawAnswer(juce::Graphics& g, const juce::String& answer, juce::Rectangle<float> area,
                             bool hover) const
{
    auto& palette = *OstrelColour::getInstance();
    const float corner = cornerRatio * area.getHeight();
    g.setColour(hover ? palette.yesHover() : palette.pagePill());
    g.fillRoundedRectangle(area, corner);
    if (hover)
    {
        g.setColour(juce::Colours::white);
        g.drawRoundedRectangle(area, corner, outlineRatio * (float)getHeight());
    }

    g.setColour(hover ? juce::Colours::white : juce::Colours::white.withAlpha(restingTextAlpha));
    g.setFont(palette.getFont(answerTextRatio * area.getHeight()));
    g.drawText(answer, area, juce::Justification::centred, false);
}

// At 300 x 150 the band is about 50 high and the inset 10.6. Each answer is then about 128.8 x
// 28.8 at y 110.6, No starting at x 10.6 and Yes at 160.6. The lower limits of zero keep very
// small sizes from giving negative areas.
void CloseDialog::resized()
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    const float band = bandRatio * h;
    const float inset = insetRatio * band;
    const float y = h - band + inset;
    const float areaHeight = juce::jmax(0.0f, band - 2.0f * inset);
    const float areaWidth = juce::jmax(0.0f, 0.5f * w - 2.0f * inset);

    noArea = {inset, y, areaWidth, areaHeight};
    yesArea = {0.5f * w + inset, y, areaWidth, areaHeight};
}
