#include "remote/ClientMessageDispatch.h"

#include "remote/IPCServer.h"

void dispatchClientMessage(IPCServer& server, const juce::ValueTree& tree)
{
    const auto action = tree.getProperty("ActionID").toString();
    // A missing value reads as 0 or false, as the client's framework would read it.
    if (action == "PresetRequest")
    {
        if (server.onPresetRequest)
            server.onPresetRequest((int)tree.getProperty("index"));
    }
    else if (action == "BypassSyncFromClient")
    {
        if (server.onBypassSync)
            server.onBypassSync((bool)tree.getProperty("state"));
    }
    else if (action == "PowerSyncFromClient")
    {
        if (server.onPowerSync)
            server.onPowerSync((bool)tree.getProperty("state"));
    }
    else if (action == "SyncVisiblePage")
    {
        if (server.onVisiblePageSync)
            server.onVisiblePageSync((int)tree.getProperty("VisiblePage"));
    }
    else if (action == "Ping")
    {
        server.sendTreeToClient(tree);
    }
}
