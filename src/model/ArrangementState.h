#pragma once

#include "engine/ParamList.h"
#include "engine/PluginChains.h"
#include "engine/RoutingModel.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <optional>

/** Everything an arrangement holds, as plain values: what Arrangement::getState gives and
    Arrangement::loadState takes. A default one is the state the program starts with. Readers of
    stored arrangements (preset files, the engine host's argument) fill one in and load it. */
struct ArrangementState
{
    static constexpr int numRows = RoutingModel::numRows;
    static constexpr int numVoices = RoutingModel::numVoices;
    static constexpr int numSlots = PluginChains::numSlots;

    struct Slot
    {
        /** "Transpose", "Repeater" or "OnLoad"; empty for an empty slot. */
        juce::String type;
        ParamList params;
    };

    struct Row
    {
        /** Voice index 0 to 7 plays on this row. */
        std::array<bool, numVoices> voices{};
        bool low = false;
        bool mel = false;
        /** 1 to 32; 0 when none is chosen. */
        int port = 0;
        juce::String name{"Name"};
        std::array<Slot, numSlots> slots;
    };

    ArrangementState();

    int numActiveVoices = 1;
    bool lowerSplitActive = false;
    bool upperSplitActive = false;
    int polyRangeStart = 36;
    int polyRangeEnd = 84;
    std::array<Row, numRows> rows;

    /** The arrangement's own XML form (not the preset file format):
            <Arrangement NumVoices="3" LowerSplitActive="0" UpperSplitActive="1"
                         PolyRangeStart="36" PolyRangeEnd="84">
              <Row Index="0" Voices="0 2" Low="0" Mel="1" Port="1" Name="Violins">
                <Slot Index="0" Type="Transpose"><Param Name="CurrentTransposition" Value="12"/></Slot>
              </Row>
            </Arrangement>
        Voices lists voice indices 0 to 7. */
    std::unique_ptr<juce::XmlElement> toXml() const;
    /** Reads that form; whatever an element leaves out keeps the start-up value. Nothing when the
        element is not an "Arrangement". */
    static std::optional<ArrangementState> fromXml(const juce::XmlElement& xml);
};
