#pragma once

#include "remote/RemoteTreeCodec.h"

class IPCServer;

/** Acts on one message from the remote client (message thread): a preset request, the bypass and
    power switches, the visible page, or a ping, which goes back unchanged. Anything else is
    ignored without a reply (as is a body that is no tree, before it gets here). */
void dispatchClientMessage(IPCServer& server, const RemoteTreeCodec::Message& message);
