#include "Recorder.h"

namespace ct::test {
CT_COMPONENT(Recorder)
}  // namespace ct::test
