#pragma once
// The decimal separator of the user's locale (LC_ALL, LC_NUMERIC, LANG).

#include <string>

namespace ringjump {

std::string UserDecimalSeparator();

}  // namespace ringjump
