/*
 * Connects the routing widgets to the arrangement in a loop: a user edit calls the arrangement,
 * and its listener callbacks then update the widgets without sending notifications, so an edit
 * does not echo. All geometry is worked out in resized() from the zoom, screen height, band
 * height, keyboard reference and scroll position; the setters and the scroll slider just store a
 * value and run it again. At most one plug-in editor is open at a time, owned here but shown
 * inside a host component.
 */
#include "matrix/SplitraMatrix.h"

#include "lookandfeel/MatrixSliderLAF.h"
#include "lookandfeel/OstrelColour.h"
#include "lookandfeel/TextButtonLAF.h"
#include "plugins/Repeater.h"

namespace
{
// The vertical and horizontal factors share the base z x H, so zooming keeps the block's
// proportions.
constexpr float rowHeightPerZoom = 0.91f;     // of z x H
constexpr float voiceBlockPerZoom = 9.1f;     // of z x H: ten row heights
constexpr float splitColumnWidth = 0.25f;     // of the voice block
constexpr float scrollWidth = 0.026f;         // of the voice block
constexpr float selectorTop = 0.10f;          // of the band height
constexpr float selectorHeight = 0.52f;       // of the band height
constexpr float selectorButtonAspect = 1.29f; // width per height
constexpr float splitButtonAspect = 1.18f;    // width per height, "Low" and "Mel"
constexpr float polyRangeTop = 0.83f;         // of the band height
constexpr float polyRangeHeight = 0.10f;      // of the band height
// Without a display there is no usable height to go by (component tests): a common one.
constexpr int fallbackScreenHeight = 1080;

// Takes the primary display's user area, which leaves out space reserved by the system such as a
// task bar.
int usableScreenHeight()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea.getHeight();
    return fallbackScreenHeight;
}
} // namespace

// The columns receive references to the toggle buttons and to this matrix while it is still being
// built, so they may only store them at this point.
SplitraMatrix::SplitraMatrix(Arrangement& a)
    : arrangement(a)
    , polyRangeSlider(a)
    , connectionOverlay(*this)
    , lowColumn(Arrangement::lowColumn, lowButton, *this)
    , melColumn(Arrangement::melColumn, melButton, *this)
    , portSettings(*this, a)
    , splitButtonLook(std::make_unique<TextButtonLAF>())
    , scrollLook(std::make_unique<MatrixSliderLAF>())
    , screenHeight(usableScreenHeight())
{
    for (int r = 0; r < numRows; ++r)
    {
        auto* row = rows.add(new SplitraRow(r));
        for (int v = 0; v < numVoices; ++v)
            wireButton(row->getButton(v));
    }
    // The split columns' buttons get the same wiring as the voice buttons, so a click on either
    // kind reaches the arrangement the same way.
    for (auto* column : {&lowColumn, &melColumn})
        for (int r = 0; r < numRows; ++r)
            wireButton(column->getButton(r));

    voicesSelector.onVoicesSelected = [this](int n) { arrangement.setNumVoices(n); };
    portSettings.onEdit = [this](PluginField& field) { openPluginEditor(field); };
    portSettings.onShowRow = [this](int row) { scrollRowIntoView(row); };

    for (auto* button : {&lowButton, &melButton})
    {
        // These buttons flip themselves on a click, so onClick already reads the new state and
        // passes it on. splitSwitched later sets the state from the arrangement.
        button->setClickingTogglesState(true);
        button->setWantsKeyboardFocus(false);
        button->setLookAndFeel(splitButtonLook.get());
    }
    lowButton.onClick = [this] { arrangement.setLowerSplitActive(lowButton.getToggleState()); };
    melButton.onClick = [this] { arrangement.setUpperSplitActive(melButton.getToggleState()); };

    scrollSlider.setRange(0.0, 1.0);
    scrollSlider.setLookAndFeel(scrollLook.get());
    // The scroll position lives only in the slider. resized() reads it, so each change of value
    // lays out the rows again.
    scrollSlider.onValueChange = [this] { resized(); };

    polyRangeSlider.onChange = [this] { arrangement.announceChange(); };

    // Stacking, bottom to top: the rows and what lies on them, the mask that hides rows
    // scrolled into the band, then the band's controls.
    for (auto* row : rows)
        addAndMakeVisible(row);
    addAndMakeVisible(lowColumn);
    addAndMakeVisible(melColumn);
    addAndMakeVisible(portSettings);
    addAndMakeVisible(connectionOverlay);
    addAndMakeVisible(topShadow);
    addAndMakeVisible(bottomShadow);
    addAndMakeVisible(mask);
    addAndMakeVisible(voicesSelector);
    addAndMakeVisible(melButton);
    addAndMakeVisible(lowButton);
    addAndMakeVisible(polyRangeSlider);
    addAndMakeVisible(scrollSlider);

    // Show the arrangement as it is, then follow it.
    voicesSelector.showNumVoices(arrangement.getNumVoices());
    // One pass covers Low, Mel and the indices between them, with getButton picking the widget. No
    // notification is sent, since showing the present state is not an edit.
    for (int r = 0; r < numRows; ++r)
        for (int v = lowVoiceIndex; v <= melVoiceIndex; ++v)
            getButton(r, v).setToggleState(arrangement.isRouted(r, v), juce::dontSendNotification);
    for (auto* column : {&lowColumn, &melColumn})
    {
        const bool on =
            column == &lowColumn ? arrangement.isLowerSplitActive() : arrangement.isUpperSplitActive();
        column->getSplitButton().setToggleState(on, juce::dontSendNotification);
        column->setActive(on);
    }
    // Registered last, when the widgets exist and show the current state, so no callback can meet
    // a half-built matrix.
    arrangement.addListener(this);
}

// Listening stops first, so no callback arrives during teardown. The look-and-feel objects are
// declared after the widgets and therefore destroyed before them, which is why each widget has to
// let go of its look here.
SplitraMatrix::~SplitraMatrix()
{
    arrangement.removeListener(this);
    closePluginEditor();
    lowButton.setLookAndFeel(nullptr);
    melButton.setLookAndFeel(nullptr);
    scrollSlider.setLookAndFeel(nullptr);
}

void SplitraMatrix::wireButton(SplitraButton& button)
{
    // The new value is the opposite of what the arrangement holds, not of what the button shows.
    // The button itself changes only when routingChanged comes back.
    button.onClicked = [this](SplitraButton& b)
    { arrangement.setRouted(b.rowIndex, b.voiceIndex, !arrangement.isRouted(b.rowIndex, b.voiceIndex)); };
    // SplitraButton calls onClicked before onClickReleased, so the change is announced after the
    // routing has been set. A long drag calls neither.
    button.onClickReleased = [this] { arrangement.announceChange(); };
}

// Low and Mel have voice indices of their own but live in the split columns, so they are picked
// out before the rest is looked up in the row.
SplitraButton& SplitraMatrix::getButton(int row, int voiceIndex)
{
    if (voiceIndex == lowVoiceIndex)
        return lowColumn.getButton(row);
    if (voiceIndex == melVoiceIndex)
        return melColumn.getButton(row);
    return rows[row]->getButton(voiceIndex);
}

void SplitraMatrix::voicesChanged(int count)
{
    voicesSelector.showNumVoices(count);
    refreshConnections();
}

void SplitraMatrix::routingChanged(int row, int voiceIndex)
{
    getButton(row, voiceIndex)
        .setToggleState(arrangement.isRouted(row, voiceIndex), juce::dontSendNotification);
    refreshConnections();
}

void SplitraMatrix::splitSwitched(int columnIndex)
{
    auto& column = columnIndex == Arrangement::lowColumn ? lowColumn : melColumn;
    const bool on = columnIndex == Arrangement::lowColumn ? arrangement.isLowerSplitActive()
                                                          : arrangement.isUpperSplitActive();
    column.getSplitButton().setToggleState(on, juce::dontSendNotification);
    // The flag must be set before the repaints, because the column's overlay chooses its colour
    // from it.
    column.setActive(on);
    column.getConnectionOverlay().repaint();
    polyRangeSlider.repaint();
    column.repaint();
    resized();
    refreshConnections();
}

void SplitraMatrix::polyRangeChanged()
{
    // Called directly because the slider's bounds have not changed, so setBounds would not trigger
    // a new layout.
    polyRangeSlider.resized();
    polyRangeSlider.repaint();
}

void SplitraMatrix::portChanged(int row)
{
    portSettings.getRow(row).showPort();
}

void SplitraMatrix::nameChanged(int row)
{
    portSettings.getRow(row).showName();
}

void SplitraMatrix::pluginChanged(int row, int slot)
{
    // The editor of a plug-in that leaves its slot goes with it.
    if (openEditor != nullptr && openEditor->rowIndex == row && openSlot == slot)
        closePluginEditor();
    portSettings.getRow(row).pluginSlots[slot]->refresh();
}

void SplitraMatrix::refreshConnections()
{
    connectionOverlay.repaint();
    lowColumn.getConnectionOverlay().repaint();
    melColumn.getConnectionOverlay().repaint();
    portSettings.repaint();
    repaint();
}

// Replaces whatever editor is open with one for the field's plug-in. An empty slot leaves the
// present editor alone, but if no editor can be created the old one is already closed and none is
// open afterwards.
void SplitraMatrix::openPluginEditor(PluginField& field)
{
    auto* processor = field.getPlugin();
    if (processor == nullptr)
        return;

    closePluginEditor();
    auto editor = Plugin::createFor(*processor);
    if (editor == nullptr)
        return;

    // Exactly the field being opened is marked; the same pass clears the mark on the others.
    portSettings.forEachSlot(
        [&field](PluginField& f)
        {
            f.editorOpen = &f == &field;
            f.repaint();
        });

    auto* parent = getParentComponent();
    overlay = std::make_unique<PluginBackgroundOverlay>();
    overlay->onRelease = [this] { closePluginEditor(); };
    if (parent != nullptr)
        parent->addAndMakeVisible(*overlay);

    editor->onClose = [this] { closePluginEditor(); };
    editor->onParamsChanged = [this] { arrangement.announceChange(); };
    // The tempo is shared: changing it in one repeater's editor sets it for all repeaters.
    if (auto* repeater = dynamic_cast<Repeater*>(editor.get()))
        repeater->onTempoChanged = [this](int tempo) { arrangement.setTempoOfAllRepeaters(tempo); };
    // The host only displays the editor; ownership stays with openEditor.
    if (editorHost != nullptr)
        editorHost->addAndMakeVisible(*editor);
    openEditor = std::move(editor);
    openSlot = field.getSlotIndex();

    if (parent != nullptr)
        parent->resized();
    // Runs after openEditor and overlay are set, since layoutPluginEditor at its end gives both
    // their bounds.
    resized();
    openEditor->resized();

    arrangement.announceChange();
    // The matrix may be deleted before the delay is over; the safe pointer then turns null and the
    // call is skipped.
    juce::Component::SafePointer<SplitraMatrix> safeThis(this);
    juce::Timer::callAfterDelay(10,
                                [safeThis]
                                {
                                    if (safeThis != nullptr)
                                        safeThis->arrangement.announceChange();
                                });
}

// May be called with nothing open, as the destructor and openPluginEditor do. The editor leaves
// its host before it is destroyed, and the overlay goes with it because isPluginEditorOpen() tests
// the overlay.
void SplitraMatrix::closePluginEditor()
{
    if (openEditor != nullptr && editorHost != nullptr)
        editorHost->removeChildComponent(openEditor.get());
    openEditor.reset();
    overlay.reset();
    portSettings.forEachSlot(
        [](PluginField& f)
        {
            f.editorOpen = false;
            f.repaint();
        });
}

// Sizes the editor by plug-in type: a zoomed height capped by the space available, and a width
// from the type's aspect ratio. With z = 0.09 and H = 1080, z x H is 97.2; a repeater wants 1361,
// but in a parent 900 high it is capped at 720 and becomes 864 wide.
void SplitraMatrix::layoutPluginEditor()
{
    auto* plugin = openEditor.get();
    auto* parent = getParentComponent();
    if (overlay != nullptr && parent != nullptr)
        overlay->setBounds(parent->getLocalBounds());
    if (plugin == nullptr || parent == nullptr)
        return;

    const float zH = zoomFactor * (float)screenHeight;
    const float matrixSpace = (float)(getHeight() - bandHeight);
    float height = 0.0f;
    float aspect = 1.0f;
    if (plugin->typeName == PluginProcessor::transposerType)
    {
        height = juce::jmin(5.0f * zH, matrixSpace);
        aspect = 1.63f;
    }
    else if (plugin->typeName == PluginProcessor::repeaterType)
    {
        height = juce::jmin(14.0f * zH, 0.8f * (float)parent->getHeight());
        aspect = 1.2f;
    }
    else
    {
        height = juce::jmin(11.0f * zH, matrixSpace);
        aspect = 1.5f;
    }
    plugin->setBounds(juce::Rectangle<float>(aspect * height, height)
                          .withCentre(parent->getLocalBounds().toFloat().getCentre())
                          .toNearestInt());
}

// This component's own bounds stay the same when the zoom changes, so the layout has to be run by
// hand. The three setters below do likewise.
void SplitraMatrix::setZoomFactor(float z)
{
    zoomFactor = z;
    resized();
}

void SplitraMatrix::setScreenHeight(int height)
{
    screenHeight = height;
    resized();
}

void SplitraMatrix::setBandHeight(int height)
{
    bandHeight = height;
    resized();
}

void SplitraMatrix::setKeyboardReference(juce::Rectangle<int> reference)
{
    keyboardReference = reference;
    resized();
}

// Row 0 stands for all rows. Its box is placed relative to the row, so adding the x of
// portSettings gives matrix coordinates as long as rows start at that component's left edge.
juce::Range<int> SplitraMatrix::getPortColumn() const
{
    const auto box = portSettings.getRow(0).portBox.getBounds();
    const int left = portSettings.getX() + box.getX();
    return {left, left + box.getWidth()};
}

juce::Range<int> SplitraMatrix::getSlotsColumn() const
{
    const auto& row = portSettings.getRow(0);
    // Spans from the left of slot 0 to the right of slot 2.
    return {portSettings.getX() + row.getSlotBounds(0).getX(),
            portSettings.getX() + row.getSlotBounds(2).getRight()};
}

juce::Range<int> SplitraMatrix::getNameColumn() const
{
    const auto name = portSettings.getRow(0).nameLabel.getBounds();
    return {portSettings.getX() + name.getX(), portSettings.getX() + name.getRight()};
}

// Example with rows of 20 and an area of 400: the total is 640 and the overflow 240. At slider
// value 0.5 the view shows 120 to 520. Row 27 ends at 560, so the offset becomes 160 and the
// slider 0.667; row 2 starts at 40, so the offset becomes 40.
void SplitraMatrix::scrollRowIntoView(int row)
{
    const int overflow = numRows * rowHeight - rowsArea.getHeight();
    // Without overflow all rows already show, and the division below would have no valid divisor.
    if (overflow <= 0 || row < 0 || row >= numRows)
        return;

    const int shown = juce::roundToInt(scrollSlider.getValue() * (double)overflow);
    const int rowTop = row * rowHeight;
    int wanted = shown;
    if (rowTop < shown)
        wanted = rowTop;
    else if (rowTop + rowHeight > shown + rowsArea.getHeight())
        wanted = rowTop + rowHeight - rowsArea.getHeight();
    // The synchronous notification runs resized() at once, so the row is in place when this
    // returns.
    if (wanted != shown)
        scrollSlider.setValue((double)wanted / (double)overflow, juce::sendNotificationSync);
}

void SplitraMatrix::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // A positive deltaY means scrolling up, towards value 0, hence the minus. The slider's range
    // keeps the result within 0 and 1.
    scrollSlider.setValue(scrollSlider.getValue() - wheel.deltaY);
}

void SplitraMatrix::paint(juce::Graphics& g)
{
    g.setColour(OstrelColour::getInstance()->rowBackground());
    g.fillRect(rowsArea);
}

// Places the rows first, then the columns and settings beside them, then the band's controls,
// since each step uses bounds set before it. With z = 0.09 and H = 1080 a row is 88 high, the
// voice block 885 wide and a split column 221.
void SplitraMatrix::resized()
{
    const float zH = zoomFactor * (float)screenHeight;
    rowHeight = juce::jmax(1, juce::roundToInt(rowHeightPerZoom * zH));
    const int blockWidth = juce::roundToInt(voiceBlockPerZoom * zH);
    const int splitWidth = juce::roundToInt(splitColumnWidth * (float)blockWidth);
    const int blockX = (getWidth() - blockWidth) / 2;

    // Limiting the band to the component's height keeps the rows area from getting a negative
    // height in a very small window.
    rowsArea = getLocalBounds().withTrimmedBottom(juce::jmin(bandHeight, getHeight()));
    const int total = numRows * rowHeight;
    const int overflow = total - rowsArea.getHeight();
    const bool fits = overflow <= 0;
    // Rows that fit are centred: an overflow of -40 moves them down by 20. Otherwise the slider
    // moves them up: an overflow of 240 at value 0.5 puts the top 120 above the area.
    const int top = fits ? rowsArea.getY() - overflow / 2
                         : rowsArea.getY() - juce::roundToInt(scrollSlider.getValue() * (double)overflow);

    for (int r = 0; r < numRows; ++r)
        rows[r]->setBounds(blockX, top + r * rowHeight, blockWidth, rowHeight);
    connectionOverlay.setBounds(blockX, top, blockWidth, total);

    // The row height must be set before the bounds, because setBounds triggers the column's
    // resized(), which uses it.
    lowColumn.setRowHeight(rowHeight);
    melColumn.setRowHeight(rowHeight);
    lowColumn.setBounds(blockX - splitWidth, top, splitWidth, total);
    melColumn.setBounds(blockX + blockWidth, top, splitWidth, total);

    const int scrollBarWidth = juce::jmax(4, juce::roundToInt(scrollWidth * (float)blockWidth));
    scrollSlider.setBounds(getWidth() - scrollBarWidth, rowsArea.getY(), scrollBarWidth,
                           rowsArea.getHeight());
    const double visibleFraction =
        juce::jlimit(0.0, 1.0, (double)rowsArea.getHeight() / (double)juce::jmax(1, total));
    // The look reads the thumb size from these properties: 400 visible of 640 gives 0.625. Setting
    // a property does not redraw the slider, so the repaint is needed.
    scrollSlider.getProperties().set(MatrixSliderLAF::thumbFractionProperty, visibleFraction);
    scrollSlider.getProperties().set(MatrixSliderLAF::faintProperty, fits);
    scrollSlider.repaint();

    const int settingsX = melColumn.getRight();
    portSettings.setRowHeight(rowHeight);
    // In a narrow window the columns can reach past the scroll bar, so the width is kept from
    // going negative.
    portSettings.setBounds(settingsX, top, juce::jmax(0, scrollSlider.getX() - settingsX), total);

    const int shadowHeight = rowHeight / 2;
    topShadow.setBounds(rowsArea.withHeight(shadowHeight));
    bottomShadow.setBounds(rowsArea.withTop(rowsArea.getBottom() - shadowHeight));
    // With all rows in view nothing scrolls past an edge, so no shadow is shown.
    topShadow.setVisible(!fits);
    bottomShadow.setVisible(!fits);

    // The band under the rows.
    const int bandTop = rowsArea.getBottom();
    // A band 200 high puts the selector 20 below its top with a height of 104, and the poly range
    // at 166 with a height of 20.
    const float band = (float)(getHeight() - bandTop);
    const float selectorY = (float)bandTop + selectorTop * band;
    const float selectorH = selectorHeight * band;
    voicesSelector.setBounds(
        juce::Rectangle<float>((float)blockX, selectorY, (float)blockWidth, selectorH).toNearestInt());

    // The height is limited by the band or by an eighth of the block's width, whichever is
    // tighter. For a block 885 wide and a selector 104 high it is about 86, which makes the
    // buttons about 101 wide.
    const float buttonHeight = juce::jmin(selectorH, (float)blockWidth / 8.0f / selectorButtonAspect);
    const float buttonWidth = splitButtonAspect * buttonHeight;
    const float buttonCentreY = selectorY + 0.5f * selectorH;
    lowButton.setBounds(juce::Rectangle<float>(buttonWidth, buttonHeight)
                            .withCentre({(float)lowColumn.getBounds().getCentreX(), buttonCentreY})
                            .toNearestInt());
    melButton.setBounds(juce::Rectangle<float>(buttonWidth, buttonHeight)
                            .withCentre({(float)melColumn.getBounds().getCentreX(), buttonCentreY})
                            .toNearestInt());

    const int captionWidth = juce::roundToInt(3.0f * buttonHeight);
    // The caption's place is measured from the Low button, so that button has to be laid out
    // first.
    const auto caption = juce::Rectangle<int>(lowButton.getX() - captionWidth - rowHeight / 2,
                                              lowButton.getY(), captionWidth, lowButton.getHeight());
    mask.setBounds(getLocalBounds());
    mask.setAreas(rowsArea, caption);

    // The horizontal extent comes from the keyboard, not from the voice block, so the range lines
    // up with the keys.
    polyRangeSlider.setBounds(
        keyboardReference.getX(), juce::roundToInt((float)bandTop + polyRangeTop * band),
        keyboardReference.getWidth(), juce::jmax(1, juce::roundToInt(polyRangeHeight * band)));

    // Part of every layout pass, so an open editor follows changes of zoom, band height and window
    // size.
    layoutPluginEditor();
}
