#include "matrix/SplitraMatrix.h"

#include "lookandfeel/MatrixSliderLAF.h"
#include "lookandfeel/OstrelColour.h"
#include "lookandfeel/TextButtonLAF.h"

namespace
{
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

int usableScreenHeight()
{
    if (auto* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
        return display->userArea.getHeight();
    return fallbackScreenHeight;
}
} // namespace

SplitraMatrix::SplitraMatrix(LiveInputState& live)
    : liveInputState(live)
    , polyRangeSlider(routing)
    , connectionOverlay(*this)
    , lowColumn(0, lowButton, *this)
    , melColumn(1, melButton, *this)
    , portSettings(*this, pluginChains)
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
    for (auto* column : {&lowColumn, &melColumn})
        for (int r = 0; r < numRows; ++r)
            wireButton(column->getButton(r));

    for (int r = 0; r < numRows; ++r)
    {
        auto& settingsRow = portSettings.getRow(r);
        settingsRow.portBox.onPortWritten = [this, r](int port) { routing.setPort(r, port); };
        settingsRow.setPort(r + 1, juce::dontSendNotification);
        settingsRow.setName("Name");
    }

    voicesSelector.onVoicesSelected = [this](int n) { setNumVoices(n); };

    portSettings.onEdit = [this](PluginField& field) { openPluginEditor(field); };
    portSettings.onParamsChanged = [this]
    {
        if (onChange)
            onChange();
    };

    for (auto* button : {&lowButton, &melButton})
    {
        button->setClickingTogglesState(true);
        button->setWantsKeyboardFocus(false);
        button->setLookAndFeel(splitButtonLook.get());
    }
    lowButton.onToggleStateWritten = [this](bool on) { routing.setLowerSplitActive(on); };
    melButton.onToggleStateWritten = [this](bool on) { routing.setUpperSplitActive(on); };
    lowButton.onClick = [this] { splitSwitched(lowColumn); };
    melButton.onClick = [this] { splitSwitched(melColumn); };

    scrollSlider.setRange(0.0, 1.0);
    scrollSlider.setLookAndFeel(scrollLook.get());
    scrollSlider.onValueChange = [this] { resized(); };

    polyRangeSlider.onChange = [this]
    {
        if (onChange)
            onChange();
    };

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

    routing.setNumVoices(voicesSelector.getNumVoices());
}

SplitraMatrix::~SplitraMatrix()
{
    closePluginEditor();
    lowButton.setLookAndFeel(nullptr);
    melButton.setLookAndFeel(nullptr);
    scrollSlider.setLookAndFeel(nullptr);
}

void SplitraMatrix::wireButton(SplitraButton& button)
{
    button.onRoutingWritten = [this, &button](bool on)
    { routing.setRouted(button.rowIndex, button.voiceIndex, on); };
    button.onClicked = [this](SplitraButton&) { refreshConnections(); };
    button.onClickReleased = [this]
    {
        if (onChange)
            onChange();
    };
}

VoiceOutputs SplitraMatrix::getOutputsForVoice(int voiceIndex) const
{
    return routing.getOutputsForVoice(voiceIndex);
}

bool SplitraMatrix::isRouted(int row, int voiceIndex) const
{
    if (row < 0 || row >= numRows)
        return false;
    if (voiceIndex == lowVoiceIndex)
        return lowColumn.getButton(row).getToggleState();
    if (voiceIndex == melVoiceIndex)
        return melColumn.getButton(row).getToggleState();
    if (voiceIndex >= 0 && voiceIndex < numVoices)
        return rows[row]->getButton(voiceIndex).getToggleState();
    return false;
}

void SplitraMatrix::setRouted(int row, int voiceIndex, bool on)
{
    if (row < 0 || row >= numRows)
        return;
    if (voiceIndex == lowVoiceIndex)
        lowColumn.getButton(row).setToggleState(on, juce::dontSendNotification);
    else if (voiceIndex == melVoiceIndex)
        melColumn.getButton(row).setToggleState(on, juce::dontSendNotification);
    else if (voiceIndex >= 0 && voiceIndex < numVoices)
        rows[row]->getButton(voiceIndex).setToggleState(on, juce::dontSendNotification);
}

juce::Array<int> SplitraMatrix::getRowsWithActiveVoices() const
{
    juce::Array<int> result;
    const int n = getNumVoices();
    for (int r = 0; r < numRows; ++r)
        for (int v = 0; v < n; ++v)
            if (rows[r]->getButton(v).getToggleState())
            {
                result.add(r);
                break;
            }
    return result;
}

juce::Array<int> SplitraMatrix::getRowsWithInactiveVoices() const
{
    juce::Array<int> result;
    const int n = getNumVoices();
    for (int r = 0; r < numRows; ++r)
        for (int v = n; v < numVoices; ++v)
            if (rows[r]->getButton(v).getToggleState())
            {
                result.add(r);
                break;
            }
    return result;
}

void SplitraMatrix::setNumVoices(int n)
{
    voicesSelector.showNumVoices(n);
    routing.setNumVoices(getNumVoices());
    voicesChanged(getNumVoices());
}

void SplitraMatrix::voicesChanged(int n)
{
    refreshConnections();
    portSettings.repaint();
    if (routing.onVoicesChanged)
        routing.onVoicesChanged(n);
    if (onChange)
        onChange();
}

void SplitraMatrix::splitSwitched(SplitColumn& column)
{
    const bool on = column.getSplitButton().getToggleState();
    if (column.columnIndex == 0)
        polyRangeSlider.setLowDisplay(on);
    else
        polyRangeSlider.setMelDisplay(on);
    column.setActive(on);
    column.getConnectionOverlay().repaint();
    polyRangeSlider.repaint();
    column.repaint();
    resized();
    refreshConnections();
    if (onChange)
        onChange();
}

void SplitraMatrix::refreshConnections()
{
    connectionOverlay.repaint();
    lowColumn.getConnectionOverlay().repaint();
    melColumn.getConnectionOverlay().repaint();
    portSettings.repaint();
    repaint();
}

void SplitraMatrix::openPluginEditor(PluginField& field)
{
    auto* plugin = field.getPlugin();
    if (plugin == nullptr)
        return;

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
    if (editorHost != nullptr)
        editorHost->addAndMakeVisible(plugin);
    openPlugin = plugin;
    plugin->onClose = [this] { closePluginEditor(); };

    if (parent != nullptr)
        parent->resized();
    resized();
    plugin->resized();

    if (onChange)
        onChange();
    juce::Component::SafePointer<SplitraMatrix> safeThis(this);
    juce::Timer::callAfterDelay(10,
                                [safeThis]
                                {
                                    if (safeThis != nullptr && safeThis->onChange)
                                        safeThis->onChange();
                                });
}

void SplitraMatrix::closePluginEditor()
{
    if (auto* plugin = openPlugin.getComponent(); plugin != nullptr && editorHost != nullptr)
        editorHost->removeChildComponent(plugin);
    openPlugin = nullptr;
    overlay.reset();
    portSettings.forEachSlot(
        [](PluginField& f)
        {
            f.editorOpen = false;
            f.repaint();
        });
}

void SplitraMatrix::layoutPluginEditor()
{
    auto* plugin = openPlugin.getComponent();
    auto* parent = getParentComponent();
    if (overlay != nullptr && parent != nullptr)
        overlay->setBounds(parent->getLocalBounds());
    if (plugin == nullptr || parent == nullptr)
        return;

    const float zH = zoomFactor * (float)screenHeight;
    const float matrixSpace = (float)(getHeight() - bandHeight);
    float height = 0.0f;
    float aspect = 1.0f;
    if (plugin->typeName == "Transpose")
    {
        height = juce::jmin(5.0f * zH, matrixSpace);
        aspect = 1.63f;
    }
    else if (plugin->typeName == "Repeater")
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

void SplitraMatrix::resetMatrix()
{
    closePluginEditor();

    // The voice count first: the engine releases every held note while the routing, the ports
    // and the plug-ins that carried it are still in place, and only then are they cleared.
    setNumVoices(1);

    for (auto* row : rows)
        for (int v = 0; v < numVoices; ++v)
            row->getButton(v).setToggleState(false, juce::dontSendNotification);
    for (auto* column : {&lowColumn, &melColumn})
        for (int r = 0; r < numRows; ++r)
            column->getButton(r).setToggleState(false, juce::dontSendNotification);

    for (int r = 0; r < numRows; ++r)
    {
        auto& settingsRow = portSettings.getRow(r);
        settingsRow.setPort(r + 1, juce::sendNotificationAsync);
        for (auto* field : settingsRow.pluginSlots)
            field->setPlugin(nullptr);
        settingsRow.setName({});
    }

    lowButton.setToggleState(false, juce::sendNotificationSync);
    melButton.setToggleState(false, juce::sendNotificationSync);
    resized();
    repaint();
}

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

juce::Range<int> SplitraMatrix::getPortColumn() const
{
    const auto box = portSettings.getRow(0).portBox.getBounds();
    const int left = portSettings.getX() + box.getX();
    return {left, left + box.getWidth()};
}

juce::Range<int> SplitraMatrix::getSlotsColumn() const
{
    const auto& row = portSettings.getRow(0);
    return {portSettings.getX() + row.getSlotBounds(0).getX(),
            portSettings.getX() + row.getSlotBounds(2).getRight()};
}

juce::Range<int> SplitraMatrix::getNameColumn() const
{
    const auto name = portSettings.getRow(0).nameLabel.getBounds();
    return {portSettings.getX() + name.getX(), portSettings.getX() + name.getRight()};
}

void SplitraMatrix::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    scrollSlider.setValue(scrollSlider.getValue() - wheel.deltaY);
}

void SplitraMatrix::paint(juce::Graphics& g)
{
    g.setColour(OstrelColour::getInstance()->rowBackground());
    g.fillRect(rowsArea);
}

void SplitraMatrix::resized()
{
    const float zH = zoomFactor * (float)screenHeight;
    rowHeight = juce::jmax(1, juce::roundToInt(rowHeightPerZoom * zH));
    const int blockWidth = juce::roundToInt(voiceBlockPerZoom * zH);
    const int splitWidth = juce::roundToInt(splitColumnWidth * (float)blockWidth);
    const int blockX = (getWidth() - blockWidth) / 2;

    rowsArea = getLocalBounds().withTrimmedBottom(juce::jmin(bandHeight, getHeight()));
    const int total = numRows * rowHeight;
    const int overflow = total - rowsArea.getHeight();
    const bool fits = overflow <= 0;
    const int top = fits ? rowsArea.getY() - overflow / 2
                         : rowsArea.getY() - juce::roundToInt(scrollSlider.getValue() * (double)overflow);

    for (int r = 0; r < numRows; ++r)
        rows[r]->setBounds(blockX, top + r * rowHeight, blockWidth, rowHeight);
    connectionOverlay.setBounds(blockX, top, blockWidth, total);

    lowColumn.setRowHeight(rowHeight);
    melColumn.setRowHeight(rowHeight);
    lowColumn.setBounds(blockX - splitWidth, top, splitWidth, total);
    melColumn.setBounds(blockX + blockWidth, top, splitWidth, total);

    const int scrollBarWidth = juce::jmax(4, juce::roundToInt(scrollWidth * (float)blockWidth));
    scrollSlider.setBounds(getWidth() - scrollBarWidth, rowsArea.getY(), scrollBarWidth,
                           rowsArea.getHeight());
    const double visibleFraction =
        juce::jlimit(0.0, 1.0, (double)rowsArea.getHeight() / (double)juce::jmax(1, total));
    scrollSlider.getProperties().set(MatrixSliderLAF::thumbFractionProperty, visibleFraction);
    scrollSlider.getProperties().set(MatrixSliderLAF::faintProperty, fits);
    scrollSlider.repaint();

    const int settingsX = melColumn.getRight();
    portSettings.setRowHeight(rowHeight);
    portSettings.setBounds(settingsX, top, juce::jmax(0, scrollSlider.getX() - settingsX), total);

    const int shadowHeight = rowHeight / 2;
    topShadow.setBounds(rowsArea.withHeight(shadowHeight));
    bottomShadow.setBounds(rowsArea.withTop(rowsArea.getBottom() - shadowHeight));
    topShadow.setVisible(!fits);
    bottomShadow.setVisible(!fits);

    // The band under the rows.
    const int bandTop = rowsArea.getBottom();
    const float band = (float)(getHeight() - bandTop);
    const float selectorY = (float)bandTop + selectorTop * band;
    const float selectorH = selectorHeight * band;
    voicesSelector.setBounds(
        juce::Rectangle<float>((float)blockX, selectorY, (float)blockWidth, selectorH).toNearestInt());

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
    const auto caption = juce::Rectangle<int>(lowButton.getX() - captionWidth - rowHeight / 2,
                                              lowButton.getY(), captionWidth, lowButton.getHeight());
    mask.setBounds(getLocalBounds());
    mask.setAreas(rowsArea, caption);

    polyRangeSlider.setBounds(
        keyboardReference.getX(), juce::roundToInt((float)bandTop + polyRangeTop * band),
        keyboardReference.getWidth(), juce::jmax(1, juce::roundToInt(polyRangeHeight * band)));

    layoutPluginEditor();
}
