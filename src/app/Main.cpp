#include "app/MarvolantoApplication.h"
#include "engine/ExternalText.h"

#include <iostream>
#include <string_view>

JUCE_CREATE_APPLICATION_DEFINE(MarvolantoApplication)

int main(int argc, char* argv[])
{
    // The framework decodes the arguments blindly, as UTF-8, before the application starts.
    for (int i = 1; i < argc; ++i)
        if (!ExternalText::decode(std::string_view(argv[i])))
        {
            std::cerr << "Marvolanto: an argument is not UTF-8 text\n";
            return 2;
        }
    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main(argc, (const char**)argv);
}
