#pragma once

/** What feeds an output row, as its port box shows it. */
enum class PortFeed
{
    none,
    activeVoice,
    low,
    mel
};

/** A port box that can tell its look what feeds its row. */
class PortFeedSource
{
public:
    virtual ~PortFeedSource() = default;
    virtual PortFeed getPortFeed() const = 0;
};
