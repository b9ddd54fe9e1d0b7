/*
 * Fetches a version page on a background thread and, if it names a newer version, lets the
 * component draw itself and take clicks. The thread hands over its result through the atomic
 * state: run stores it, then an async update has the message thread repaint, and paint, hitTest
 * and mouseUp each ask isShowingUpdate. The stream lives on the worker's stack, and streamLock
 * guards the pointer through which the destructor can cancel it.
 */
#include "settings/UpdateChecker.h"

#include "engine/ExternalText.h"
#include "lookandfeel/OstrelColour.h"
#include "presets/DesktopOpener.h"
#include "settings/VersionPage.h"

namespace
{
constexpr const char* defaultVersionPage = "https://quenfold.example/marvolanto/version.html";
constexpr const char* defaultUpdatesPage = "https://quenfold.example/marvolanto/updates.html";
constexpr juce::uint32 accent = 0xff3281f0;
constexpr float textScale = 0.8f;
constexpr int stopWaitMs = 2000;
constexpr int httpOk = 200;

juce::URL fromEnvironment(const char* variable, const char* fallback)
{
    return juce::URL(ExternalText::environmentVariable(variable, fallback));
}

} // namespace

UpdateChecker::Addresses UpdateChecker::defaultAddresses()
{
    return {fromEnvironment("MARVOLANTO_VERSION_URL", defaultVersionPage),
            fromEnvironment("MARVOLANTO_UPDATES_URL", defaultUpdatesPage)};
}

UpdateChecker::UpdateChecker(Addresses a)
    : juce::Thread("UpdateCheckThread")
    , addresses(std::move(a))
{
    setName("UpdateChecker");
    onOpenUpdatesPage = [](const juce::URL& page) { openAddressWithDesktop(page); };
}

UpdateChecker::~UpdateChecker()
{
    // The exit flag is raised before the lock is taken. The worker tests it under the same lock
    // before publishing its stream, so either it sees the flag and gives up, or the stream is
    // found here and cancelled.
    signalThreadShouldExit();
    {
        const juce::ScopedLock lock(streamLock);
        if (activeStream != nullptr)
            activeStream->cancel();
    }
    stopThread(stopWaitMs);
    cancelPendingUpdate();
}

void UpdateChecker::startCheck()
{
    // Nothing sets the state back to notChecked, so the exchange succeeds once and the thread
    // starts once.
    auto expected = State::notChecked;
    if (state.compare_exchange_strong(expected, State::checking))
        startThread();
}

juce::MemoryBlock UpdateChecker::readVersionPage()
{
    juce::WebInputStream stream(addresses.versionPage, false);
    stream.withConnectionTimeout(timeoutMs);
    {
        const juce::ScopedLock lock(streamLock);
        if (threadShouldExit())
            return {};
        activeStream = &stream;
    }

    juce::MemoryBlock page;
    // An error page (a 404 with its own heading) names no version.
    if (stream.connect(nullptr) && stream.getStatusCode() == httpOk)
        stream.readIntoMemoryBlock(page, maxPageBytes);

    // Runs before the local stream is destroyed, so the destructor cannot cancel one that is gone.
    const juce::ScopedLock lock(streamLock);
    activeStream = nullptr;
    return page;
}

void UpdateChecker::run()
{
    const auto page = readVersionPage();
    if (threadShouldExit())
        return;
    // A failed download leaves an empty page, hence an empty version, which is never newer: the
    // state becomes upToDate.
    const auto version = VersionPage::versionIn(page.getData(), page.getSize());
    state = VersionPage::isNewerVersion(version, runningVersion) ? State::updateAvailable : State::upToDate;
    // Safe from any thread; the destructor withdraws it if the strip goes first.
    triggerAsyncUpdate();
}

void UpdateChecker::handleAsyncUpdate()
{
    repaint();
    if (auto* parent = getParentComponent())
        parent->repaint();
}

void UpdateChecker::paint(juce::Graphics& g)
{
    if (!isShowingUpdate())
        return;
    g.fillAll(juce::Colour(accent));
    g.setColour(juce::Colours::white);
    g.setFont(OstrelColour::getInstance()->getFont(textScale * (float)getHeight()));
    g.drawText("Update available", getLocalBounds(), juce::Justification::centred, false);
}

bool UpdateChecker::hitTest(int, int)
{
    // Where nothing is shown the menu bar below takes the click.
    return isShowingUpdate();
}

void UpdateChecker::mouseUp(const juce::MouseEvent& event)
{
    if (isShowingUpdate() && getLocalBounds().contains(event.getPosition()) && onOpenUpdatesPage)
        onOpenUpdatesPage(addresses.updatesPage);
}
