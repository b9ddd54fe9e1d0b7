/*
 * Joins the application state and the remote server in both directions. Callbacks set on the
 * server turn client requests into calls on the state, and listeners on the slots, the controls
 * and the arrangement turn state changes into trees for the client; page changes come in through
 * pageChanged.
 */
#include "remote/RemoteControl.h"

#include "remote/RemoteTrees.h"

RemoteControl::RemoteControl(ApplicationState& applicationState, IPCServer& remoteServer)
    : state(applicationState)
    , server(remoteServer)
{
    auto& slots = state.getQuickLoad();
    auto& controls = state.getControls();
    server.onConnectedSendPerform = [this]
    { server.sendTreeToClient(RemoteTrees::getPerformSyncTree(state.getQuickLoad())); };
    server.onConnectedSendPowerBypass = [this]
    {
        server.sendTreeToClient(RemoteTrees::getPowerTree(state.getControls().isPowerOn()));
        server.sendTreeToClient(RemoteTrees::getBypassTree(state.getControls().isBypassOn()));
    };
    // The capture refers to the state's own object, not to the local name, so it stays usable
    // after this constructor returns. A message without an index arrives as 0 and asks for the
    // first slot.
    server.onPresetRequest = [&slots](int index)
    {
        // Unsigned, so a negative index is out of range too.
        if ((unsigned)index < (unsigned)slots.getNumSlots())
            slots.requestLoad(index);
    };
    server.onBypassSync = [&controls](bool on) { controls.setBypass(on); };
    server.onPowerSync = [&controls](bool on) { controls.setPower(on); };
    server.onVisiblePageSync = [this](int page)
    {
        if (showPage)
            showPage(page);
    };

    slots.addSlotListener(this);
    controls.addListener(this);
    state.getArrangement().addListener(this);
}

RemoteControl::~RemoteControl()
{
    // The state and the server are only referenced here, so both would otherwise go on calling a
    // destroyed object.
    state.getArrangement().removeListener(this);
    state.getControls().removeListener(this);
    state.getQuickLoad().removeSlotListener(this);
    server.onConnectedSendPerform = nullptr;
    server.onConnectedSendPowerBypass = nullptr;
    server.onPresetRequest = nullptr;
    server.onBypassSync = nullptr;
    server.onPowerSync = nullptr;
    server.onVisiblePageSync = nullptr;
}

void RemoteControl::pageChanged(int page)
{
    server.sendTreeToClient(RemoteTrees::getVisiblePageTree(page));
}

void RemoteControl::slotContentChanged(int)
{
    // The slot number is not used: whichever slot changed, the tree is built from the whole
    // quick-load object.
    server.sendTreeToClient(RemoteTrees::getPerformSyncTree(state.getQuickLoad()));
}

void RemoteControl::selectionChanged(bool)
{
    server.sendTreeToClient(RemoteTrees::getSelectionSyncTree(state.getQuickLoad()));
    server.sendTreeToClient(RemoteTrees::getMatrixSyncTree(state.getArrangement()));
}

void RemoteControl::powerSwitched(bool on)
{
    server.sendTreeToClient(RemoteTrees::getPowerTree(on));
}

void RemoteControl::bypassSwitched(bool on)
{
    server.sendTreeToClient(RemoteTrees::getBypassTree(on));
}

void RemoteControl::arrangementChanged()
{
    server.sendTreeToClient(RemoteTrees::getMatrixSyncTree(state.getArrangement()));
}
