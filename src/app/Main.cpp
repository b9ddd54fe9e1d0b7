#include "app/CommandLine.h"
#include "app/MarvolantoApplication.h"

JUCE_CREATE_APPLICATION_DEFINE(MarvolantoApplication)

int main(int argc, char* argv[])
{
    if (const auto status = answerCommandLine(argc, argv))
        return *status;
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
