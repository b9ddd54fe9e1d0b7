#include "app/MainWindowCoverMask.h"

#include "lookandfeel/OstrelColour.h"

MainWindowCoverMask::MainWindowCoverMask()
{
    setName("MainWindowCoverMask");
    setInterceptsMouseClicks(true, false);
}

// The framework hands wheel and pinch events on to the parent unless they are taken here.
void MainWindowCoverMask::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) {}

void MainWindowCoverMask::mouseMagnify(const juce::MouseEvent&, float) {}

void MainWindowCoverMask::paint(juce::Graphics& g)
{
    g.fillAll(OstrelColour::getInstance()->coverMask());
}
