#pragma once

#include "model/ApplicationState.h"
#include "remote/IPCServer.h"

/** Binds the remote-control server to the program's state: the client's requests reach the
    quick-load slots and the main switches, and every change the client shows (slots, selection,
    the matrix summary, power, bypass, the visible page) is sent to it. The page of slots belongs to
    the window: its owner fills showPage and reports pageChanged. Message thread. */
class RemoteControl : private QuickLoadSlots::Listener,
                      private MainControls::Listener,
                      private Arrangement::Listener
{
public:
    RemoteControl(ApplicationState& state, IPCServer& server);
    ~RemoteControl() override;

    /** The client asked for a page of slots. */
    std::function<void(int)> showPage;
    /** The page of slots shown changed. */
    void pageChanged(int page);

private:
    void slotContentChanged(int slot) override;
    void selectionChanged(bool loaded) override;
    void powerSwitched(bool on) override;
    void bypassSwitched(bool on) override;
    void arrangementChanged() override;

    ApplicationState& state;
    IPCServer& server;
};
