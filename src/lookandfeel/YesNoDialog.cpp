/*
 * Shows a question with two painted answers and reports a Yes through a callback. The answers are
 * plain rectangles, not child components: resizing places them, mouse events test the pointer
 * against them, and painting reads the resulting hover flags. A click on Yes or the Return key
 * runs the callback and then hides the enclosing window; a click on No only hides it. The static
 * ask function wraps all this in a modal window and turns the outcome into a bool.
 */
#include "lookandfeel/YesNoDialog.h"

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
// Out of 255, about 70 percent. The type matters: it selects the byte version of withAlpha, while
// the float version expects 0 to 1.
constexpr juce::uint8 restingTextAlpha = 179;
constexpr int focusRetryMs = 2;
constexpr float lineSpacing = 1.2f;
constexpr juce::uint32 dialogBackground = 0xff13161a;
} // namespace

YesNoDialog::YesNoDialog(const juce::String& name, juce::StringArray lines)
    : questionLines(std::move(lines))
{
    setName(name);
    // Setting the size runs resized, so the answer areas exist before the first paint or mouse
    // event.
    setSize(dialogWidth, dialogHeight);
    setWantsKeyboardFocus(true);
    // Listens to its own keys, so the one handler serves both this component and a window it is
    // added to.
    addKeyListener(this);
    takeFocusWhenShowing();
}

YesNoDialog::~YesNoDialog()
{
    removeKeyListener(this);
}

void YesNoDialog::takeFocusWhenShowing()
{
    if (isShowing())
    {
        grabKeyboardFocus();
        return;
    }
    // The dialog window puts it on screen a little after construction.
    juce::WeakReference<YesNoDialog> self(this);
    // Tries again every 2 ms until the component is on screen, since focus can't be taken before
    // that.
    juce::Timer::callAfterDelay(focusRetryMs,
                                [self]
                                {
                                    // The dialog may be deleted during the delay; the weak
                                    // reference is then null and the retries end.
                                    if (self != nullptr)
                                        self->takeFocusWhenShowing();
                                });
}

bool YesNoDialog::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // Other keys are passed on, so Escape still reaches the window. Return means Yes wherever the
    // mouse is.
    if (key.getKeyCode() != juce::KeyPress::returnKey)
        return false;

    // Answers before closing, because hiding the window can lead to this content being deleted.
    if (onYes)
        onYes();
    closeDialogWindow();
    // Marks the key as used. Otherwise Return could travel up to the window, where this same
    // listener may be registered, and answer twice.
    return true;
}

void YesNoDialog::mouseMove(const juce::MouseEvent& event)
{
    updateHover(event.position);
    repaint();
}

void YesNoDialog::mouseExit(const juce::MouseEvent&)
{
    yesHover = false;
    noHover = false;
    repaint();
}

void YesNoDialog::mouseUp(const juce::MouseEvent& event)
{
    // JUCE sends no mouseMove while a button is held, so the flags may be stale. The point of
    // release decides, and a release outside both answers leaves the dialog open.
    updateHover(event.position);
    repaint();
    if (yesHover && onYes)
        onYes();
    if (yesHover || noHover)
        closeDialogWindow();
}

void YesNoDialog::updateHover(juce::Point<float> position)
{
    // The areas don't overlap, so at most one flag is true; between them both are false.
    yesHover = yesArea.contains(position);
    noHover = noArea.contains(position);
}

void YesNoDialog::closeDialogWindow()
{
    // Hidden the way its Escape key hides it: a modal run of the window ends when it stops
    // showing, and a window launched to delete itself then goes, with this content.
    if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
        window->setVisible(false);
}

void YesNoDialog::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    g.fillAll(palette.dialog());

    drawAnswer(g, "No", noArea, noHover);
    drawAnswer(g, "Yes", yesArea, yesHover);

    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    g.setColour(juce::Colours::white);
    g.setFont(palette.getFont(questionTextRatio * yesArea.getHeight()));
    const float lineHeight = g.getCurrentFont().getHeight() * lineSpacing;
    // Centres the block of lines on a point above the middle. At height 150 that point is 75 -
    // 22.96, about 52, so two lines start one line height above it.
    const float firstLine =
        0.5f * h - questionLiftRatio * h - 0.5f * lineHeight * (float)questionLines.size();
    for (int i = 0; i < questionLines.size(); ++i)
        g.drawText(questionLines[i],
                   juce::Rectangle<float>(0.0f, firstLine + (float)i * lineHeight, w, lineHeight),
                   juce::Justification::centred, false);
}

void YesNoDialog::drawAnswer(juce::Graphics& g, const juce::String& answer, juce::Rectangle<float> area,
                             bool hover) const
{
    auto& palette = *OstrelColour::getInstance();
    const float corner = cornerRatio * area.getHeight();
    // Both answers use the same hover colour, No as well as Yes.
    g.setColour(hover ? palette.yesHover() : palette.pagePill());
    g.fillRoundedRectangle(area, corner);
    if (hover)
    {
        g.setColour(juce::Colours::white);
        // At the dialog's height of 150 this is a 1.2 pixel line.
        g.drawRoundedRectangle(area, corner, outlineRatio * (float)getHeight());
    }

    g.setColour(hover ? juce::Colours::white : juce::Colours::white.withAlpha(restingTextAlpha));
    g.setFont(palette.getFont(answerTextRatio * area.getHeight()));
    g.drawText(answer, area, juce::Justification::centred, false);
}

void YesNoDialog::resized()
{
    const auto w = (float)getWidth();
    const auto h = (float)getHeight();
    // Each answer takes half the width of the bottom band, less the inset on every side. At 300 by
    // 150 the band is 49.95 and the inset 10.58, so each area is about 128.8 by 28.8, with No
    // starting at x 10.58 and Yes at 160.58.
    const float band = bandRatio * h;
    const float inset = insetRatio * band;
    const float y = h - band + inset;
    // Clamped so that a very small size gives empty areas instead of negative ones.
    const float areaHeight = juce::jmax(0.0f, band - 2.0f * inset);
    const float areaWidth = juce::jmax(0.0f, 0.5f * w - 2.0f * inset);

    noArea = {inset, y, areaWidth, areaHeight};
    yesArea = {0.5f * w + inset, y, areaWidth, areaHeight};
}

// Blocks until the window closes and returns true only if Yes was chosen; No, Escape and the close
// button all give false. The dialog must not be null, and any callback it already had is replaced.
bool YesNoDialog::ask(std::unique_ptr<YesNoDialog> dialog, const juce::String& title,
                      juce::Component* centreAround)
{
    bool confirmed = false;
    auto& content = *dialog;
    // Capturing a local by reference works because the modal loop ends before this function
    // returns.
    content.onYes = [&confirmed] { confirmed = true; };

    juce::DialogWindow::LaunchOptions options;
    options.dialogTitle = title;
    options.dialogBackgroundColour = juce::Colour(dialogBackground);
    // Ownership moves to the window's content here; the reference taken above stays usable as long
    // as the window lives.
    options.content.setOwned(dialog.release());
    options.componentToCentreAround = centreAround;
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = false;
    // The window's own focus may sit on the window rather than on its content: Return must reach
    // the question wherever the window's focus is.
    std::unique_ptr<juce::DialogWindow> window(options.create());
    window->addKeyListener(&content);
    window->runModalLoop();
    return confirmed;
}
