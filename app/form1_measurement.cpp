// "measurement": the sweep over ring lengths that writes "1.txt".
#include "form1.h"

namespace ringjump {

// The sweep is not built yet; the button is placed and wired so that it
// only needs its body.
void TForm1::Button7Click() {}

}  // namespace ringjump
