#pragma once

#include "lookandfeel/PageButtonLAF.h"

/** The Orchestrate page button: the matrix page, shown by a small routing grid. */
class OrchestrateButtonLAF : public PageButtonLAF
{
public:
    OrchestrateButtonLAF();
};
