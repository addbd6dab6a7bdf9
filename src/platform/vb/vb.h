// Everything VB gave the system, in one include.
#pragma once

#include "vb/Error.h"
#include "vb/Interaction.h"
#include "vb/Strings.h"
#include "vb/Variant.h"
