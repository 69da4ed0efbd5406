#pragma once
// ringjump-cli validate: the model's flexural frequencies and compression
// beside the ring theories (study/validation.h).

#include <cstdio>
#include <string>

#include "study/validation.h"

namespace ringjump::cli {

// Prints the table, and progress on err after each node count unless quiet;
// returns 0, or 2 for a ring the theories do not cover.
int RunValidate(const TValidationOptions& options, const std::string& decimalSeparator, std::FILE* out, std::FILE* err,
                bool quiet = false);

// The printed table (tab-separated, the user's decimal separator).
std::string ValidationReport(const TValidation& v, const TParameters& p, const std::string& decimalSeparator);

}  // namespace ringjump::cli
