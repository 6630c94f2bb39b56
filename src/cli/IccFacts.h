#pragma once
// The profile's verdict and facts, read by the links library, under the names the commands use.

#include "ProfileFacts.h"

namespace cli {

using links::IccFacts;
using links::IccVerdict;
using links::ReadIccFacts;
using links::VerdictText;

}  // namespace cli
