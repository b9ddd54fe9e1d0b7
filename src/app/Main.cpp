/*
 * Generates the program's entry point, which creates and runs MarvolantoApplication.
 */
#include "app/MarvolantoApplication.h"

START_JUCE_APPLICATION(MarvolantoApplication)
