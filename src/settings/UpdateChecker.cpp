/*
 * Fetches a web page on a background thread, reads a version number from it and shows a clickable
 * strip if that number is higher than the running one. startCheck launches the thread, run stores
 * the outcome in state, and an async update brings the repaint to the message thread. Drawing and
 * mouse handling depend on isShowingUpdate, so the strip stays invisible otherwise.
 */
#include "settings/UpdateChecker.h"

#include "lookandfeel/OstrelColour.h"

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
    // The fallback is used only when the variable is not defined at all.
    return juce::URL(juce::SystemStats::getEnvironmentVariable(variable, fallback));
}

bool isDottedVersion(const juce::String& text)
{
    if (text.isEmpty() || text.startsWithChar('.') || text.endsWithChar('.') || text.contains(".."))
        return false;
    return text.containsOnly("0123456789.");
}

/** Compares two runs of digits by value, however long. */
int compareNumbers(juce::String a, juce::String b)
{
    a = a.trimCharactersAtStart("0");
    b = b.trimCharactersAtStart("0");
    // Without leading zeros the longer number is the larger: 10 beats 9. At equal length, text
    // order is numeric order.
    if (a.length() != b.length())
        return a.length() < b.length() ? -1 : 1;
    return a.compare(b);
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
    onOpenUpdatesPage = [](const juce::URL& page) { page.launchInDefaultBrowser(); };
}

UpdateChecker::~UpdateChecker()
{
    // The order matters: the flag is raised before the lock is taken, so the worker either sees it
    // and never publishes its stream, or has published it and gets it cancelled here.
    signalThreadShouldExit();
    {
        const juce::ScopedLock lock(streamLock);
        if (activeStream != nullptr)
            activeStream->cancel();
    }
    stopThread(stopWaitMs);
    // Only after the thread has stopped, as it could otherwise post another update.
    cancelPendingUpdate();
}

void UpdateChecker::startCheck()
{
    auto expected = State::notChecked;
    // The exchange succeeds only from notChecked, so repeated calls start no second thread. A
    // failed fetch ends as upToDate and is not tried again.
    if (state.compare_exchange_strong(expected, State::checking))
        startThread();
}

juce::String UpdateChecker::versionInPage(const juce::String& page)
{
    const int start = page.indexOf("<h1>");
    if (start < 0)
        return {};
    // Skips the four characters of the tag. The match is exact: a heading with attributes yields
    // an empty text.
    const auto rest = page.substring(start + 4);
    const int end = rest.indexOf("</h1>");
    return end < 0 ? rest : rest.substring(0, end);
}

bool UpdateChecker::isNewerVersion(const juce::String& candidate, const juce::String& running)
{
    // Anything but digits separated by single dots, such as an empty text or a stray heading,
    // counts as not newer.
    if (!isDottedVersion(candidate) || !isDottedVersion(running))
        return false;
    const auto a = juce::StringArray::fromTokens(candidate, ".", {});
    const auto b = juce::StringArray::fromTokens(running, ".", {});
    // The first differing part decides: 1.10 is newer than 1.9, because 10 is compared with 9 as a
    // number.
    for (int i = 0; i < juce::jmax(a.size(), b.size()); ++i)
    {
        // A missing part counts as 0: 1.0 is 1.0.0.
        const int order = compareNumbers(a[i], b[i]);
        if (order != 0)
            return order > 0;
    }
    return false;
}

juce::String UpdateChecker::readVersionPage()
{
    juce::WebInputStream stream(addresses.versionPage, false);
    stream.withConnectionTimeout(timeoutMs);
    {
        const juce::ScopedLock lock(streamLock);
        if (threadShouldExit())
            return {};
        // Published before connecting, so that the destructor can break off a slow connection.
        activeStream = &stream;
    }

    juce::MemoryOutputStream page;
    // An error page (a 404 with its own heading) names no version.
    if (stream.connect(nullptr) && stream.getStatusCode() == httpOk)
        page.writeFromInputStream(stream, maxPageBytes);

    const juce::ScopedLock lock(streamLock);
    // The stream lives on this stack frame; the pointer is cleared under the lock before the
    // stream goes.
    activeStream = nullptr;
    return page.toUTF8();
}

void UpdateChecker::run()
{
    const auto page = readVersionPage();
    if (threadShouldExit())
        return;
    // Stored before the update is triggered, so the repaint finds the final state.
    state = isNewerVersion(versionInPage(page), runningVersion) ? State::updateAvailable : State::upToDate;
    // Safe from any thread; the destructor withdraws it if the strip goes first.
    triggerAsyncUpdate();
}

void UpdateChecker::handleAsyncUpdate()
{
    // Runs on the message thread, where components may be repainted.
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
