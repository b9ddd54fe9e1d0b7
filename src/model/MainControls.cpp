#include "model/MainControls.h"

void MainControls::setPower(bool on)
{
    if (on == isPowerOn())
        return;
    switches.setPower(on);
    listeners.call([on](Listener& l) { l.powerSwitched(on); });
}

void MainControls::setBypass(bool on)
{
    if (on == isBypassOn())
        return;
    switches.setBypass(on);
    listeners.call([on](Listener& l) { l.bypassSwitched(on); });
}

void MainControls::setPage(int newPage)
{
    // Anything else would leave the page buttons and the pages out of step.
    if (newPage != orchestratePage && newPage != performPage)
        return;
    page = newPage;
    listeners.call([newPage](Listener& l) { l.pageSelected(newPage); });
}
