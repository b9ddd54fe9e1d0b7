#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>

/** The "Update available" strip of the menu bar: once per start a thread of its own reads the
    version page, and the strip appears only when the page names a version newer than this one.
    While the check runs, and when it fails, nothing is shown. A click on the strip opens the
    updates page in the browser. */
class UpdateChecker : public juce::Component, private juce::Thread, private juce::AsyncUpdater
{
public:
    static constexpr const char* runningVersion = "1.0.1";
    /** Larger pages are read this far only: the version stands at the top. */
    static constexpr int maxPageBytes = 1024 * 1024;
    static constexpr int timeoutMs = 10000;

    struct Addresses
    {
        juce::URL versionPage;
        juce::URL updatesPage;
    };

    /** The maker's pages, or those named by MARVOLANTO_VERSION_URL and MARVOLANTO_UPDATES_URL. */
    static Addresses defaultAddresses();

    explicit UpdateChecker(Addresses addresses = defaultAddresses());
    ~UpdateChecker() override;

    /** Starts the one check of this run (a second call does nothing). */
    void startCheck();

    enum class State
    {
        notChecked,
        checking,
        upToDate,
        updateAvailable
    };
    State getState() const { return state.load(); }
    bool isShowingUpdate() const { return getState() == State::updateAvailable; }

    /** The updates page is opened through this; the browser by default. */
    std::function<void(const juce::URL&)> onOpenUpdatesPage;

    void paint(juce::Graphics& g) override;
    bool hitTest(int x, int y) override;
    void mouseUp(const juce::MouseEvent& event) override;

private:
    void run() override;
    void handleAsyncUpdate() override;
    juce::MemoryBlock readVersionPage();

    const Addresses addresses;
    std::atomic<State> state{State::notChecked};
    juce::CriticalSection streamLock;
    juce::WebInputStream* activeStream = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(UpdateChecker)
};
