/*
 * Gives the page button look the embedded Orchestrate icon and changes nothing else.
 */
#include "lookandfeel/OrchestrateButtonLAF.h"

#include "BinaryData.h"

OrchestrateButtonLAF::OrchestrateButtonLAF()
    : PageButtonLAF(BinaryData::Orchestrate_svg, BinaryData::Orchestrate_svgSize)
{
}
