/*
 * Gives the page button look the embedded Perform icon and changes nothing else.
 */
#include "lookandfeel/PerformButtonLAF.h"

#include "BinaryData.h"

PerformButtonLAF::PerformButtonLAF()
    : PageButtonLAF(BinaryData::Perform_svg, BinaryData::Perform_svgSize)
{
}
