/*
 * Builds the main window's content, connects its views to the application state and lays them out.
 * User actions go to the shared controls or settings, whose listener callbacks then update
 * overlays, pages and zoom here. Layout works from the screen's size and the zoom, waits until a
 * resizable window encloses the component, and reports the resulting size to the settings.
 * Keyboard focus is steered back here, or to the open settings page, so that the shortcuts keep
 * working. The destructor unhooks the callbacks from state that lives longer than the window.
 */
#include "app/MainComponent.h"

#include "lookandfeel/OstrelColour.h"
#include "presets/PresetDialogs.h"
#include "settings/MidiDeviceErrorDialog.h"

namespace
{
constexpr int minimumWidth = 960;
constexpr int minimumHeight = 568;
constexpr int maximumSize = 4000;
constexpr int firstLayoutRetryMs = 10;
constexpr double zoomMinimum = 0.5;
constexpr double menuBarScale = 1.37;
constexpr double keyboardScale = 1.4;
constexpr double keyboardWidthScale = 12.0;
constexpr double bandScale = 1.35;
constexpr double keyboardReferenceY = 0.733;
constexpr int whiteKeys = 52;
constexpr double presetBarWidthScale = 1.035;
constexpr double presetBarHeightScale = 0.62;
// Without a display (component tests) there is no user area to go by: a common one.
const juce::Rectangle<int> fallbackScreenArea(0, 0, 1920, 1040);

juce::Rectangle<int> userArea()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea;
    return fallbackScreenArea;
}

} // namespace

// Members are built in the order the class declares them, not the order written here. The matrix
// must stay declared before the keyboard and the presets, and the presets before the perform page,
// because each takes a reference from the earlier one.
MainComponent::MainComponent(ApplicationState& s)
    : state(s)
    , controls(s.getControls())
    , matrix(s.getArrangement())
    , keyboard(s.getLiveInput(), s.getArrangement(), matrix.getPolyRangeSlider())
    , settingsPage(s.getSettings(), s.getInputSelection())
    , menuBar(s.getControls())
    , presets(matrix)
    , performPage(s.getQuickLoad(), presets)
    , screenArea(userArea())
{
    setComponentID("MainComponent");
    setName("MainComponent");
    setWantsKeyboardFocus(true);
    addKeyListener(this);
    juce::Desktop::getInstance().addFocusChangeListener(this);

    // The overlays never hide themselves. A click changes the control, and the listener callback
    // then refreshes both veils through showOverlays().
    bypassOverlay.onClick = [this] { controls.setBypass(false); };
    presets.onPresetLoaded = [this] { state.getProcessor().resetEngine(); };
    offOverlay.onClick = [this] { controls.setPower(true); };

    keyboard.onKeyPositions = [this](const juce::Array<juce::Point<int>>& points)
    {
        matrix.getPolyRangeSlider().setKeyPositions(points);
        matrix.getPolyRangeSlider().repaint();
    };
    // A musician clicking a key expects to hear it: on-screen keys play like the input does.
    keyboard.onKeyMessage = [this](juce::MidiMessage& message)
    { state.getProcessor().processInputMessage(message); };

    menuBar.onSettings = [this](bool on) { showSettings(on); };
    settingsPage.onClose = [this] { showSettings(false); };
    settingsPage.onHelp = [this] { manual.open(); };
    state.getInputManager().onInputOpenFailed = [this] { MidiDeviceErrorDialog::launch(*this); };

    // Slots load through the preset bar, which then shows the preset's name.
    auto& quickLoad = state.getQuickLoad();
    // The loader's answer is whether the preset bar ended up on the requested file, so a load that
    // leaves another file current counts as failed.
    quickLoad.setLoader(
        [this](const juce::File& file)
        {
            presets.loadPreset(file);
            return presets.getCurrentFile() == file;
        });
    quickLoad.confirmOverwrite = [this](const juce::File& existing)
    { return presets.confirm(std::make_unique<SaveOverwriteDialog>(existing), "Overwrite?"); };

    zoom = state.getSettings().get(SettingsState::Value::zoom);
    matrix.setZoomFactor((float)zoomFactor(zoom));
    matrix.setScreenHeight(screenArea.getHeight());

    addAndMakeVisible(menuBar);
    addAndMakeVisible(keyboard);
    addAndMakeVisible(matrix);
    addAndMakeVisible(presets);
    addChildComponent(performPage);
    addChildComponent(bypassOverlay);
    addChildComponent(offOverlay);
    addChildComponent(coverMask);
    addAndMakeVisible(pluginContainer);
    addChildComponent(settingsPage);
    // Each call brings its component to the front, so the order here sets the stacking: the
    // plug-in container lies over both veils and the cover mask, and the settings page over the
    // container.
    bypassOverlay.setAlwaysOnTop(true);
    offOverlay.setAlwaysOnTop(true);
    coverMask.setAlwaysOnTop(true);
    pluginContainer.setAlwaysOnTop(true);
    settingsPage.setAlwaysOnTop(true);
    matrix.setPluginEditorHost(&pluginContainer);
    pluginContainer.onEditorChanged = [this] { keepBypassSignBesideEditor(); };

    controls.addListener(this);
    state.getSettings().addListener(this);
    showOverlays();
    // With no window around it yet, resized() stops before reporting a size. The minimum set here
    // therefore does not overwrite the stored window size that windowSizeChanged() reads next.
    setSize(minimumWidth, minimumHeight);
    // A size restored before the window was made.
    windowSizeChanged();
    controls.setPage(MainControls::orchestratePage);

    // pageChanged() uses remoteControl without a check, so the perform page gets its listener only
    // after this exists. The destructor undoes the two in reverse.
    remoteControl = std::make_unique<RemoteControl>(state, remoteServer);
    remoteControl->showPage = [this](int page) { performPage.getPageSelector().setPage(page); };
    performPage.addListener(this);
    remoteServer.restart();
}

MainComponent::~MainComponent()
{
    stopTimer();
    performPage.removeListener(this);
    remoteControl.reset();
    state.getInputManager().onInputOpenFailed = nullptr;
    state.getSettings().removeListener(this);
    controls.removeListener(this);
    // The slots outlive the window.
    state.getQuickLoad().setLoader(nullptr);
    state.getQuickLoad().confirmOverwrite = nullptr;
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    // The safe pointer is null if the window has already been deleted, in which case there is
    // nothing to detach from.
    if (keyWindow != nullptr)
        keyWindow->removeKeyListener(this);
    removeKeyListener(this);
    // The container goes before the matrix that shows its editors in it.
    pluginContainer.onEditorChanged = nullptr;
    matrix.closePluginEditor();
    matrix.setPluginEditorHost(nullptr);
}

void MainComponent::setZoom(double newZoom)
{
    zoom = newZoom;
    matrix.setZoomFactor((float)zoomFactor(zoom));
    resized();
}

void MainComponent::showSettings(bool visible)
{
    // Setting the button silently keeps it from calling onSettings, which would lead back here.
    menuBar.settingsButton.setToggleState(visible, juce::dontSendNotification);
    if (visible)
    {
        // Over everything, an open plug-in editor and the power-off veil included.
        settingsPage.setBounds(getLocalBounds());
        settingsPage.toFront(false);
    }
    // Visibility changes before the layout because resized() gives the focus to the settings page
    // or to this component depending on it.
    settingsPage.setVisible(visible);
    resized();
}

void MainComponent::settingChanged(SettingsState::Value value)
{
    if (value == SettingsState::Value::zoom)
        setZoom(state.getSettings().get(value));
}

// Turns the stored fractions of the screen area back into pixels: 0.75 of 1920 x 1040 gives 1440 x
// 780. A fraction of zero or less leaves the current size alone.
void MainComponent::windowSizeChanged()
{
    if (reportingSize)
        return;
    auto& settings = state.getSettings();
    const double x = settings.getWindowWidthFraction();
    const double y = settings.getWindowHeightFraction();
    if (x <= 0.0 || y <= 0.0)
        return;
    const int width = (int)(screenArea.getWidth() * x);
    const int height = (int)(screenArea.getHeight() * y);
    if (width != getWidth() || height != getHeight())
        setSize(width, height);
}

void MainComponent::reportWindowSize()
{
    // The settings announce the size back; it is this component's own and needs no applying
    // (and W * (w / W) may come back a hair below w).
    const juce::ScopedValueSetter<bool> reporting(reportingSize, true);
    state.getSettings().setWindowSize((double)getWidth() / screenArea.getWidth(),
                                      (double)getHeight() / screenArea.getHeight());
}

void MainComponent::setCoverMaskVisible(bool visible)
{
    coverMask.setVisible(visible);
    resized();
}

void MainComponent::pageChanged(int page)
{
    remoteControl->pageChanged(page);
}

void MainComponent::showOverlays()
{
    // The power veil is set first because the bypass veil reads its visibility: with the power
    // off, bypass shows no veil of its own.
    offOverlay.setVisible(!controls.isPowerOn());
    bypassOverlay.setVisible(controls.isBypassOn() && !offOverlay.isVisible());
}

void MainComponent::keepBypassSignBesideEditor()
{
    // The container fills the window while the bypass veil starts below the menu bar, so the area
    // needs converting. With a 42 pixel bar, an editor at y 200 is at y 158 in the veil. An empty
    // area is passed on as it is.
    const auto editor = pluginContainer.getEditorArea();
    bypassOverlay.setEditorArea(editor.isEmpty() ? editor
                                                 : bypassOverlay.getLocalArea(&pluginContainer, editor));
}

void MainComponent::bypassSwitched(bool)
{
    showOverlays();
}

void MainComponent::powerSwitched(bool)
{
    showOverlays();
}

void MainComponent::pageSelected(int page)
{
    // The perform page must be visible before resized(), which gives it bounds only then.
    performPage.setVisible(page == MainControls::performPage);
    resized();
}

// Escape closes one layer at a time: the settings page, then a plug-in editor, and only with
// neither open does it switch the power. With the power off, only Escape and Tab are consumed.
bool MainComponent::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    const bool powerOn = controls.isPowerOn();
    if (key == juce::KeyPress::escapeKey)
    {
        if (settingsPage.isVisible())
            showSettings(false);
        else if (matrix.isPluginEditorOpen())
            matrix.closePluginEditor();
        else
            controls.setPower(!powerOn);
        return true;
    }
    if (key.getKeyCode() == juce::KeyPress::tabKey)
    {
        // Tab switches pages; left to the framework it would walk the focus into the matrix's
        // controls, where Return and the arrows change the arrangement.
        if (powerOn && menuBar.performButton.isEnabled())
            controls.setPage(controls.getPage() == MainControls::orchestratePage
                                 ? MainControls::performPage
                                 : MainControls::orchestratePage);
        return true;
    }
    if (!powerOn)
        return false;
    if (presetShortcut(key))
        return true;

    // Digits set the number of voices directly, '5' giving 5. They and B are ignored with the
    // command modifier held, so such combinations stay unused here.
    const auto character = key.getTextCharacter();
    if (!key.getModifiers().isCommandDown() && character >= '1' && character <= '8')
    {
        state.getArrangement().setNumVoices((int)(character - '0'));
        return true;
    }
    if (!key.getModifiers().isCommandDown() && juce::CharacterFunctions::toUpperCase(character) == 'B')
    {
        controls.setBypass(!controls.isBypassOn());
        return true;
    }
    return false;
}

bool MainComponent::presetShortcut(const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    // Combinations with Alt are left out, since Windows reports AltGr as Ctrl and Alt together and
    // typing a character could otherwise trigger a shortcut.
    if (!modifiers.isCommandDown() || modifiers.isAltDown())
        return false;

    // The key code is compared because the text character may be a control character while Ctrl is
    // held.
    switch (juce::CharacterFunctions::toUpperCase((juce::juce_wchar)key.getKeyCode()))
    {
        case 'N':
            presets.newPreset();
            return true;
        case 'O':
            presets.open();
            return true;
        case 'S':
            modifiers.isShiftDown() ? presets.saveAs() : presets.save();
            return true;
        case 'M':
            presets.manage();
            return true;
        default:
            return false;
    }
}

void MainComponent::parentHierarchyChanged()
{
    // A key pressed while the window itself holds the focus (as it is activated, before the focus
    // comes on here) must reach the shortcuts too.
    auto* window = getTopLevelComponent();
    // Outside a window the top-level component is this one, which already listens to its own keys;
    // registering again is avoided by treating it as no window.
    if (window == this)
        window = nullptr;
    if (window == keyWindow.getComponent())
        return;
    // The old window is released before the new one is stored, so a move between windows leaves no
    // listener behind.
    if (keyWindow != nullptr)
        keyWindow->removeKeyListener(this);
    keyWindow = window;
    if (window != nullptr)
        window->addKeyListener(this);
}

void MainComponent::globalFocusChanged(juce::Component*)
{
    // The shortcuts are dead wherever else the focus rests in this window: on the window itself,
    // on nothing (a click on a plug-in's background), on a label whose editor just closed or on a
    // control of an editor. Only a text being typed keeps it.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // While the settings page is open it holds the focus, so that Escape closes it first; keys it
    // leaves reach the shortcuts through it.
    auto& keyTarget = settingsPage.isVisible() ? static_cast<juce::Component&>(settingsPage) : *this;
    if (focused == &keyTarget || dynamic_cast<juce::TextEditor*>(focused) != nullptr)
        return;
    // Focus held by a component outside this window's content, such as one in a separate dialog,
    // is left where it is.
    if (focused != nullptr && focused != getTopLevelComponent() && !isParentOf(focused))
        return;
    // Nothing is taken while the window itself is inactive or a modal component blocks it, so
    // neither another application nor a dialog loses the focus.
    auto* peer = getPeer();
    if (peer == nullptr || !peer->isFocused() || isCurrentlyBlockedByAnotherModalComponent())
        return;
    // This causes another focus change, which the first test above ends because the target then
    // has the focus.
    keyTarget.grabKeyboardFocus();
}

// Linear in the zoom value: 0.5 gives 0.02, 1.0 gives 0.03 and 2.5 gives 0.06.
double MainComponent::zoomFactor(double zoomValue)
{
    return 0.02 * (zoomValue - zoomMinimum) / (1.5 - zoomMinimum) + 0.02;
}

int MainComponent::menuBarHeight(double zoomValue, int screenHeight, int componentHeight)
{
    // At zoom 1.0 on a screen 1040 high this is 42 pixels, never more than the component's own
    // height.
    return juce::jmin(componentHeight, (int)(zoomFactor(zoomValue) * screenHeight * menuBarScale));
}

int MainComponent::keyboardWidth(double zoomValue, int screenWidth, int keys)
{
    // Rounds the width of one key, not the total, so the result is a whole number of pixels per
    // key. At zoom 1.0 on a width of 1920, 691.2 / 52 is about 13.3, so each key gets 13 and the
    // keyboard 676.
    return keys *
           juce::roundToInt(zoomFactor(zoomValue) * screenWidth * keyboardWidthScale / keys + 0.000000015);
}

void MainComponent::timerCallback()
{
    // Makes the timer fire once per request; resized() starts it again if there is still no
    // window.
    stopTimer();
    resized();
}

void MainComponent::resized()
{
    // Until a resizable window is found, nothing is laid out or reported and the timer tries
    // again. The limits are applied once, on the first layout that finds it.
    if (!limitsApplied)
    {
        auto* window = dynamic_cast<juce::ResizableWindow*>(getTopLevelComponent());
        if (window == nullptr || window == static_cast<juce::Component*>(this))
        {
            startTimer(firstLayoutRetryMs);
            return;
        }
        window->setResizeLimits(minimumWidth, minimumHeight, maximumSize, maximumSize);
        limitsApplied = true;
    }

    if (isShowing())
        (settingsPage.isVisible() ? static_cast<juce::Component&>(settingsPage) : *this).grabKeyboardFocus();
    reportWindowSize();

    const int w = getWidth();
    const int h = getHeight();
    const double z = zoomFactor(zoom);
    const int H = screenArea.getHeight();
    const int W = screenArea.getWidth();

    const int b = menuBarHeight(zoom, H, h);
    menuBar.setBounds(0, 0, w, b);

    // On the orchestrate page a band as high as the menu bar is set aside for the preset bar, cut
    // short if the window has less room. On the other page the band stays empty, which also hides
    // the preset bar and the captions.
    int contentTop = b;
    if (controls.getPage() == MainControls::orchestratePage)
    {
        presetBarArea = {0, b + 1, w, b};
        contentTop = b + juce::jmin(h - b, b);
    }
    else
    {
        presetBarArea = {};
    }

    // The keyboard takes its height from the bottom, limited to what is left below the content's
    // top. At zoom 1.0, screen height 1040 and window height 568 it is 43 high, starting at y 525.
    const int k = juce::jmin(h - contentTop, (int)(z * H * keyboardScale));
    keyboardArea = {0, h - k, w, k};
    const int contentBottom = keyboardArea.getY() - 1;

    const int keyboardW = keyboardWidth(zoom, W, whiteKeys);
    keyboard.setBounds(keyboardArea.withSizeKeepingCentre(keyboardW, k));

    matrix.setBounds(0, contentTop, w, juce::jmax(0, contentBottom - contentTop));
    const int reference = juce::jmax(1, keyboardW / 100);
    matrix.setBandHeight((int)(bandScale * k));
    // The centre is computed in this component's coordinates and then moved up by contentTop into
    // the matrix's. At height 568 with contentTop 84, y 416 becomes 332.
    matrix.setKeyboardReference(juce::Rectangle<int>(keyboardW, reference)
                                    .withCentre({w / 2, juce::roundToInt(keyboardReferenceY * h)})
                                    .translated(0, -contentTop));

    if (performPage.isVisible())
    {
        // The page covers the matrix except for the band at its bottom. Its reference height comes
        // from the matrix's rows, so the matrix must be laid out first.
        performPage.setBounds(matrix.getBounds().withTrimmedBottom((int)(bandScale * k)));
        performPage.setReferenceHeight(matrix.getRowsArea().getHeight());
    }

    if (presetBarArea.isEmpty())
        presets.setBounds({});
    else
        presets.setBounds(presetBarArea.withSizeKeepingCentre(
            juce::roundToInt(presetBarWidthScale *
                             (matrix.getNameColumn().getEnd() - matrix.getVoiceBlockBounds().getX())),
            juce::roundToInt(presetBarHeightScale * presetBarArea.getHeight())));

    if (settingsPage.isVisible())
        settingsPage.setBounds(getLocalBounds());
    coverMask.setBounds(getLocalBounds());
    offOverlay.setBounds(getLocalBounds());
    pluginContainer.setBounds(getLocalBounds());
    // The bypass veil leaves the menu bar and the keyboard uncovered. The sign is placed
    // afterwards because the conversion depends on the new bounds of both the veil and the
    // container.
    bypassOverlay.setBounds(0, b, w, keyboardArea.getY() - b);
    keepBypassSignBesideEditor();

    repaint();
}

void MainComponent::paint(juce::Graphics& g)
{
    auto& palette = *OstrelColour::getInstance();
    g.fillAll(palette.background());

    if (presetBarArea.isEmpty())
        return;

    // Captions over the port, plug-in and name columns, in the band above the matrix.
    g.setColour(palette.caption());
    // A band 42 high gives captions 14 high, and the minimum of 8 keeps them from vanishing in a
    // short band.
    const int captionHeight = juce::jmax(8, presetBarArea.getHeight() / 3);
    g.setFont(palette.getFont(0.8f * (float)captionHeight, true));
    const int y = matrix.getY() - captionHeight - 1;
    auto caption = [&](const char* text, juce::Range<int> column)
    {
        // A caption may run past a narrow column: it gets at least four times its height, 56
        // pixels for a height of 14.
        g.drawText(text, column.getStart(), y, juce::jmax(column.getLength(), 4 * captionHeight),
                   captionHeight, juce::Justification::centredLeft, false);
    };
    caption("PORT", matrix.getPortColumn());
    caption("MODS", matrix.getSlotsColumn());
    caption("NAME", matrix.getNameColumn());

    const int presetCaptionWidth = 5 * captionHeight;
    g.drawText("PRESET", presets.getX() - presetCaptionWidth - captionHeight, presets.getY(),
               presetCaptionWidth, presets.getHeight(), juce::Justification::centredRight, false);
}
