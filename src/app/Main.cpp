#include "app/CommandLine.h"
#include "app/MarvolantoApplication.h"
#include "engine/ExternalText.h"

#include <iostream>
#include <string_view>

JUCE_CREATE_APPLICATION_DEFINE(MarvolantoApplication)

int main(int argc, char* argv[])
{
    // The framework decodes the arguments and some environment variables blindly, as UTF-8, before
    // the application starts.
    for (int i = 1; i < argc; ++i)
        if (!ExternalText::decode(std::string_view(argv[i])))
        {
            std::cerr << "Marvolanto: an argument is not UTF-8 text\n";
            return 2;
        }
    if (const auto status = answerCommandLine(argc, argv))
        return *status;
    if (const char* variable = ExternalText::frameworkVariableThatIsNotText())
    {
        std::cerr << "Marvolanto: the environment variable " << variable << " is not UTF-8 text\n";
        return 2;
    }
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
