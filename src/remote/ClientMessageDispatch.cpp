/*
 * Chooses by the text under "ActionID" which callback of the server gets a client's message, with
 * one value taken from that message. An unknown action, or one whose callback is not set, does
 * nothing.
 */
#include "remote/ClientMessageDispatch.h"

#include "remote/IPCServer.h"

void dispatchClientMessage(IPCServer& server, const RemoteTreeCodec::Message& message)
{
    const auto action = message["ActionID"].toString();
    // A missing value reads as 0 or false, as the client's framework would read it.
    if (action == "PresetRequest")
    {
        if (server.onPresetRequest)
            server.onPresetRequest((int)message["index"]);
    }
    else if (action == "BypassSyncFromClient")
    {
        if (server.onBypassSync)
            server.onBypassSync((bool)message["state"]);
    }
    else if (action == "PowerSyncFromClient")
    {
        if (server.onPowerSync)
            server.onPowerSync((bool)message["state"]);
    }
    else if (action == "SyncVisiblePage")
    {
        if (server.onVisiblePageSync)
            server.onVisiblePageSync((int)message["VisiblePage"]);
    }
    else if (action == "Ping")
    {
        // The answer is the body that came in; no callback takes part.
        server.sendBodyToClient(message.body);
    }
}
