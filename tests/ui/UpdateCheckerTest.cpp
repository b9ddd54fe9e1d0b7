/*
 * Tests the check for a newer version, first the reading and comparing of version texts on their
 * own, then a whole UpdateChecker against a local web server. The server answers on its own thread
 * while the test thread runs the message loop in runUntil() until the checker leaves the checking
 * state. The outcome is then read from the state, the hit test and a snapshot of the component. A
 * server that holds its answer back lets a test look at the checker, or destroy it, in the middle
 * of a request.
 */
#include "settings/UpdateChecker.h"
#include "settings/VersionPage.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

namespace
{
using State = UpdateChecker::State;

/** A web server on 127.0.0.1 that answers one request with one page; it can hold the answer
    back until it is released. */
class OnePageServer
{
public:
    OnePageServer(int status, std::string body, bool holdAnswer = false)
        : held(holdAnswer)
    {
        // Port 0 lets the system choose a free port, which getBoundPort() then tells. The listener
        // has to be bound before the thread starts, because serve() waits on it at once.
        EXPECT_TRUE(listener.createListener(0, "127.0.0.1"));
        port = listener.getBoundPort();
        // status and body are copied into the lambda, as the thread goes on after the
        // constructor's arguments are gone.
        thread = std::thread([this, status, body] { serve(status, body); });
    }

    ~OnePageServer()
    {
        // The signal and the close come before the join, so that a serve() still holding its
        // answer or waiting for a connection can return. The join cannot be left out: destroying a
        // std::thread that is still joinable terminates the program.
        release.signal();
        listener.close();
        thread.join();
    }

    juce::URL url() const { return juce::URL("http://127.0.0.1:" + juce::String(port) + "/version.html"); }

    // Both events stay signalled until a wait takes the signal, so it does not matter whether the
    // signal or the wait comes first.
    juce::WaitableEvent requestReceived;
    juce::WaitableEvent release;

private:
    void serve(int status, const std::string& body)
    {
        // Null when the listener was closed before anyone connected.
        std::unique_ptr<juce::StreamingSocket> client(listener.waitForNextConnection());
        if (client == nullptr)
            return;
        juce::String request;
        char buffer[1024];
        // The request may arrive in several pieces; the empty line marks the end of its headers.
        while (!request.contains("\r\n\r\n"))
        {
            // A read that does not block finds nothing when the request is still on its way.
            if (client->waitUntilReady(true, 20000) != 1)
                return;
            const int n = client->read(buffer, sizeof(buffer), false);
            if (n <= 0)
                return;
            // The buffer has no terminating zero, so the length must be passed along.
            request += juce::String::fromUTF8(buffer, n);
        }
        // Signalled only after the whole header has arrived: from here on the client is waiting
        // for the answer.
        requestReceived.signal();
        // This wait has no time limit, so a held answer depends on the test or the destructor
        // signalling release.
        if (held)
            release.wait(-1);
        // Content-Length counts bytes and not characters, so pages with invalid UTF-8 or
        // multi-byte text arrive whole.
        const auto answer = "HTTP/1.1 " + std::to_string(status) +
                            " Whatever\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                            std::to_string(body.size()) + "\r\n\r\n" + body;
        client->write(answer.data(), (int)answer.size());
        client->close();
    }

    const bool held;
    juce::StreamingSocket listener;
    int port = 0;
    std::thread thread;
};

// Runs the message loop in slices of 10 ms, because results handed to the message thread arrive
// only while it runs. The condition is tested first, so one that already holds returns at once;
// after the timeout the result is false.
bool runUntil(const std::function<bool()>& condition, int timeoutMs = 20000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32)timeoutMs;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

// A pixel just inside the corner stands for the strip's background. Where the component paints
// nothing, the snapshot is transparent there.
juce::Colour cornerColour(UpdateChecker& checker)
{
    const auto image = checker.createComponentSnapshot(checker.getLocalBounds());
    return image.getPixelAt(1, 1);
}

class UpdateCheckerTest : public testing::Test
{
protected:
    UpdateCheckerTest()
    {
        // The local server is reached directly, whatever the environment says.
        for (const char* proxy : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(proxy);
        // The server may answer a client that has gone.
        std::signal(SIGPIPE, SIG_IGN);
    }

    std::unique_ptr<UpdateChecker> check(const juce::URL& versionPage)
    {
        auto checker = std::make_unique<UpdateChecker>(
            UpdateChecker::Addresses{versionPage, juce::URL("http://127.0.0.1:9/updates.html")});
        // Large enough to contain the point (5, 5) and the pixel (1, 1) that the tests look at.
        checker->setBounds(0, 0, 120, 20);
        checker->startCheck();
        return checker;
    }
};

TEST(UpdateCheckerVersions, OnlyADottedVersionNewerThanTheRunningOneCounts)
{
    const std::pair<const char*, bool> cases[] = {{"1.0.1", false},
                                                  {"1.0.2", true},
                                                  {"1.0.0", false},
                                                  {" 1.0.1", false},
                                                  {"1.0.1 ", false},
                                                  {"1.1", true},
                                                  {"2", true},
                                                  {"1.0", false},
                                                  {"1.0.1.0", false},
                                                  {"1.0.1.1", true},
                                                  {"01.0.2", true},
                                                  {"", false},
                                                  {"1..2", false},
                                                  {"1.0.2.", false},
                                                  {"v1.0.2", false},
                                                  {"Not Found", false},
                                                  {"99999999999999999999.0", true},
                                                  {"1.0.2-beta", false}};
    for (const auto& [candidate, newer] : cases)
        EXPECT_EQ(VersionPage::isNewerVersion(candidate, "1.0.1"), newer) << "\"" << candidate << "\"";
    // Compared as text, "1.10" would come before "1.9"; compared as numbers, 10 is greater than 9.
    EXPECT_TRUE(VersionPage::isNewerVersion("1.10", "1.9"));
    EXPECT_FALSE(VersionPage::isNewerVersion("1.9", "1.10"));
}

TEST(UpdateCheckerVersions, TheVersionIsTheFirstHeadingsTextAsItStands)
{
    // The heading's text runs to its closing tag or to the end of the page, spaces included, and a
    // tag in capitals is not found. The "5" stands in a literal of its own because it would
    // otherwise be read as part of the hex escape before it. The length of 15 keeps the zero byte
    // and what follows it in the string.
    const std::pair<std::string, juce::String> cases[] = {
        {"<html><h1>1.0.2</h1><h1>9.0</h1></html>", "1.0.2"},
        {"<h1> 1.0.1</h1>", " 1.0.1"},
        {"<h1>1.0.3", "1.0.3"},
        {"<H1>1.0.3</H1>", ""},
        {"<h1></h1>", ""},
        {"<h1>", ""},
        {"<p>\xc3\xa9t\xc3\xa9</p><h1>1.0.4</h1>", "1.0.4"},
        // Not UTF-8 anywhere in the page: no version at all.
        {"<h1>1.0.4</h1>\x80", ""},
        {"\xed\xa0\x80<h1>1.0.4</h1>", ""},
        {"<h1>1.0.4\xc0\xae"
         "5</h1>",
         ""},
        {std::string("<h1>1.0.4\0</h1>", 15), ""},
    };
    // The page is passed with its size, so a zero byte inside does not end it early.
    for (const auto& [page, version] : cases)
        EXPECT_EQ(VersionPage::versionIn(page.data(), page.size()), version) << page;
}

TEST_F(UpdateCheckerTest, TheStripShowsOnlyForANewerVersionOnTheLocalPage)
{
    struct Case
    {
        const char* what;
        int status;
        const char* body;
        bool shown;
    };
    // The expectations assume that the running version is 1.0.1 and have to move with it: once the
    // program is 1.0.2 itself, the second case no longer shows the strip. The error page names a
    // newer version, so only its status keeps the strip hidden.
    const Case cases[] = {
        {"the same version", 200, "<html><body><h1>1.0.1</h1></body></html>", false},
        {"a newer one", 200, "<html><body><h1>1.0.2</h1></body></html>", true},
        {"an older one", 200, "<h1>1.0.0</h1>", false},
        {"a leading space", 200, "<h1> 1.0.1</h1>", false},
        {"no heading", 200, "<html><body>1.0.2</body></html>", false},
        {"an error page", 404, "<h1>2.0</h1>", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Declared before the checker, so the checker is destroyed first and the server outlasts
        // its client.
        OnePageServer server(c.status, c.body);
        auto checker = check(server.url());
        ASSERT_TRUE(runUntil([&] { return checker->getState() != State::checking; }));
        EXPECT_EQ(checker->isShowingUpdate(), c.shown);
        EXPECT_EQ(checker->hitTest(5, 5), c.shown) << "a hidden strip takes no clicks";
        EXPECT_EQ(cornerColour(*checker) == juce::Colour(0xff3281f0), c.shown);
    }
}

TEST_F(UpdateCheckerTest, APageThatIsNotUtf8NamesNoVersion)
{
    // Bytes that are not UTF-8 after the heading once made the version search copy past its buffer.
    const std::pair<const char*, std::string> cases[] = {
        {"a lone continuation byte and a long rest", "<h1>\x80" + std::string(5000, 'A')},
        {"a short rest", "<h1>\x80" + std::string(100, 'A')},
        {"an invalid byte inside the version", "<h1>1.0.\xff"
                                               "2</h1>"},
        {"an overlong slash before a newer version", "<h1>1.0.2</h1>\xc0\xaf"},
    };
    for (const auto& [what, body] : cases)
    {
        SCOPED_TRACE(what);
        OnePageServer server(200, body);
        auto checker = check(server.url());
        ASSERT_TRUE(runUntil([&] { return checker->getState() != State::checking; }));
        // The last case has a complete heading with a newer version, so reading the heading alone
        // would announce an update; the whole page has to be valid. upToDate is also the state
        // after a check that found no usable version.
        EXPECT_EQ(checker->getState(), State::upToDate);
    }
}

TEST_F(UpdateCheckerTest, NothingShowsWithoutAServerOrWhileThePageIsSlow)
{
    // The probe obtains a free port and gives it up at the end of the block, which leaves an
    // address where nothing is expected to listen.
    int closedPort = 0;
    {
        juce::StreamingSocket probe;
        ASSERT_TRUE(probe.createListener(0, "127.0.0.1"));
        closedPort = probe.getBoundPort();
    }
    auto unreachable = check(juce::URL("http://127.0.0.1:" + juce::String(closedPort) + "/version.html"));
    ASSERT_TRUE(runUntil([&] { return unreachable->getState() != State::checking; }));
    EXPECT_EQ(unreachable->getState(), State::upToDate);

    OnePageServer slow(200, "<h1>1.0.2</h1>", true);
    auto checker = check(slow.url());
    ASSERT_TRUE(slow.requestReceived.wait(20000));
    // The request has arrived and the answer is held, so nothing may be decided yet; 20 ms of
    // message loop give a premature result the chance to show.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(checker->getState(), State::checking);
    EXPECT_FALSE(checker->isShowingUpdate());
    EXPECT_EQ(cornerColour(*checker).getAlpha(), 0);

    // The same checker is still waiting, and the late answer must be accepted as usual.
    slow.release.signal();
    ASSERT_TRUE(runUntil([&] { return checker->getState() != State::checking; }));
    EXPECT_TRUE(checker->isShowingUpdate());
}

TEST_F(UpdateCheckerTest, GoingAwayDuringACheckEndsItPromptly)
{
    OnePageServer slow(200, "<h1>1.0.2</h1>", true);
    auto checker = check(slow.url());
    ASSERT_TRUE(slow.requestReceived.wait(20000));
    // The clock starts once the request has arrived, so connecting is not counted. The server
    // keeps holding its answer, which means the checker has to end the request itself.
    const auto start = juce::Time::getMillisecondCounter();
    checker.reset();
    // The thread was cancelled, not left to be killed after the 2 s wait.
    EXPECT_LT(juce::Time::getMillisecondCounter() - start, 2000u);
}

TEST(UpdateCheckerAddresses, TheEnvironmentNamesThePages)
{
    setenv("MARVOLANTO_VERSION_URL", "http://127.0.0.1:8123/v.html", 1);
    setenv("MARVOLANTO_UPDATES_URL", "http://127.0.0.1:8123/u.html", 1);
    const auto addresses = UpdateChecker::defaultAddresses();
    // The environment belongs to the whole process, so the variables are removed before the
    // expectations and do not reach other tests.
    unsetenv("MARVOLANTO_VERSION_URL");
    unsetenv("MARVOLANTO_UPDATES_URL");
    EXPECT_EQ(addresses.versionPage.toString(false), "http://127.0.0.1:8123/v.html");
    EXPECT_EQ(addresses.updatesPage.toString(false), "http://127.0.0.1:8123/u.html");
}
} // namespace
