#include "MunitionsFixture.h"

namespace ct::test {
CT_COMPONENT(ExplodeProbe)
}  // namespace ct::test
